// What a copied clipboard item passes through on its way into the history:
// the one representation worth reading (image over rich text over plain
// text), the history candidate read from it, the signature that suppresses
// duplicates, and the re-encoding of copied images as small PNG pictures.
//
//   auto kind = ClipboardMonitor::classifyItemTypes(item.types);   // which one to read
//   if (auto content = ClipboardMonitor::readItem(item)) ...
//
// Pure functions; thread-safe. (The watching monitor itself builds on these.)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "insertion/PasteboardSnapshot.h"

namespace zorel {

enum class PasteboardRepresentationKind { png, tiff, flatRTFD, rtf, string, none };

// One item's history candidate.
struct ClipboardContent {
  struct Image {
    PasteboardData data;
    std::string format;  // "png" or "tiff"
  };
  struct RichText {
    PasteboardData data;
    std::string plainText;  // as extracted, not trimmed
    bool operator==(const RichText&) const = default;
  };
  struct Rtfd : RichText {};
  struct Rtf : RichText {};
  struct Text {
    std::string text;  // trimmed
  };
  std::variant<Image, Rtfd, Rtf, Text> value;
};

class ClipboardMonitor {
 public:
  static constexpr std::string_view kFlatRTFDPasteboardType = "com.apple.flat-rtfd";
  static constexpr int kMaxThumbnailPixels = 1024;
  static constexpr int kMaxImageSide = 16384;
  static constexpr std::int64_t kMaxImagePixels = 64'000'000;

  // The richest representation the item offers, by its types alone:
  // PNG, TIFF, flat RTFD, RTF, plain text, else none.
  static PasteboardRepresentationKind classifyItemTypes(const std::vector<std::string>& types);
  // The candidate of an item as read; none when there is nothing to keep (a
  // blank text, rich text that does not parse).
  static std::optional<ClipboardContent> readItem(const PasteboardItemSnapshot& item);
  // A 64-bit hash of the prefix, the first 512 bytes and the length, as
  // signed decimal: equal for content that only differs after 512 bytes.
  static std::string contentSignature(std::string_view prefix, const PasteboardData& data);
  // The image as a PNG no larger than maxPixels a side; none for data that
  // does not decode or an image over 16384 px a side or 64 megapixels
  // (refused from the header, before any decoding).
  static std::optional<PasteboardData> makePNGThumbnail(const PasteboardData& image, int maxPixels);
};

}  // namespace zorel
