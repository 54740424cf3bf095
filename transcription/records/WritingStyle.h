// The writing style applied to a rewrite in one category of application.
// Raw values are the stored strings; parsing anything else gives none.
// Stateless; thread-safe.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "transcription/records/StyleCategory.h"

namespace zorel {

enum class WritingStyle { standard, casual, excited, formal };

inline constexpr std::array<WritingStyle, 4> kAllWritingStyles{WritingStyle::standard, WritingStyle::casual, WritingStyle::excited, WritingStyle::formal};

constexpr std::string_view rawValue(WritingStyle v) {
  switch (v) {
    case WritingStyle::standard: return "standard";
    case WritingStyle::casual: return "casual";
    case WritingStyle::excited: return "excited";
    case WritingStyle::formal: return "formal";
  }
  return {};
}

constexpr std::optional<WritingStyle> writingStyleFromRawValue(std::string_view raw) {
  for (auto v : kAllWritingStyles)
    if (rawValue(v) == raw) return v;
  return std::nullopt;
}

// The sample message the writing-style card shows for this style in this
// category (formal personal messages read like standard ones).
std::string_view previewText(WritingStyle style, StyleCategory category);

}  // namespace zorel
