#include "history/ClipboardMonitor.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>
#include <set>

#include "platform/pasteboard/PasteboardTypes.h"
#include "text/RichText.h"
#include "text/Unicode.h"

namespace zorel {

namespace {

namespace type = platform::pasteboard_type;

// The names the same kind goes by among Linux applications.
bool hasAny(const std::set<std::string_view>& types, std::initializer_list<std::string_view> names) {
  return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return types.contains(n); });
}

}  // namespace

PasteboardRepresentationKind ClipboardMonitor::classifyItemTypes(const std::vector<std::string>& list) {
  const std::set<std::string_view> types(list.begin(), list.end());
  if (hasAny(types, {type::kPng})) return PasteboardRepresentationKind::png;
  if (hasAny(types, {type::kTiff})) return PasteboardRepresentationKind::tiff;
  if (hasAny(types, {kFlatRTFDPasteboardType, type::kRtfd})) return PasteboardRepresentationKind::flatRTFD;
  if (hasAny(types, {type::kRtf, "application/rtf"})) return PasteboardRepresentationKind::rtf;
  if (hasAny(types, {type::kUtf8String, type::kString, "UTF8_STRING", "STRING", "TEXT"}))
    return PasteboardRepresentationKind::string;
  return PasteboardRepresentationKind::none;
}

std::optional<ClipboardContent> ClipboardMonitor::readItem(const PasteboardItemSnapshot& item) {
  if (item.png) return ClipboardContent{ClipboardContent::Image{*item.png, "png"}};
  if (item.tiff) return ClipboardContent{ClipboardContent::Image{*item.tiff, "tiff"}};
  if (item.rtfd) {
    if (auto plain = plainTextFromRichTextData(*item.rtfd, true))
      return ClipboardContent{ClipboardContent::Rtfd{{*item.rtfd, std::move(*plain)}}};
  }
  if (item.rtf) {
    if (auto plain = plainTextFromRichTextData(*item.rtf, false))
      return ClipboardContent{ClipboardContent::Rtf{{*item.rtf, std::move(*plain)}}};
  }
  if (item.text) {
    const std::string_view trimmed = text::trimWhiteSpace(*item.text);
    if (trimmed.empty()) return std::nullopt;
    return ClipboardContent{ClipboardContent::Text{std::string(trimmed)}};
  }
  return std::nullopt;
}

std::string ClipboardMonitor::contentSignature(std::string_view prefix, const PasteboardData& data) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  const auto mix = [&](std::uint8_t b) { h = (h ^ b) * 1099511628211ull; };
  for (char c : prefix) mix(static_cast<std::uint8_t>(c));
  const std::size_t n = std::min<std::size_t>(512, data.size());
  for (std::size_t i = 0; i < n; ++i) mix(data[i]);
  std::uint64_t length = data.size();
  for (int i = 0; i < 8; ++i) mix(static_cast<std::uint8_t>(length >> (8 * i)));
  return std::to_string(static_cast<std::int64_t>(h));
}

std::optional<PasteboardData> ClipboardMonitor::makePNGThumbnail(const PasteboardData& image, int maxPixels) {
  QByteArray bytes(reinterpret_cast<const char*>(image.data()), static_cast<qsizetype>(image.size()));
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  reader.setAllocationLimit(256);  // MiB; the size checks below come first
  const QSize size = reader.size();  // from the header only
  if (!size.isValid() || size.width() <= 0 || size.height() <= 0) return std::nullopt;
  if (size.width() > kMaxImageSide || size.height() > kMaxImageSide) return std::nullopt;
  if (static_cast<std::int64_t>(size.width()) * size.height() > kMaxImagePixels) return std::nullopt;
  QImage decoded = reader.read();
  if (decoded.isNull()) return std::nullopt;
  if (std::max(decoded.width(), decoded.height()) > maxPixels)
    decoded = decoded.scaled(maxPixels, maxPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QByteArray out;
  QBuffer sink(&out);
  if (!sink.open(QIODevice::WriteOnly)) return std::nullopt;
  QImageWriter writer(&sink, "png");
  if (!writer.write(decoded)) return std::nullopt;
  return PasteboardData(out.begin(), out.end());
}

}  // namespace zorel
