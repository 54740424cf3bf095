// The kinds of application a writing style is chosen for.
// Raw values are the stored strings; parsing anything else gives none.
// Stateless; thread-safe.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace zorel {

enum class StyleCategory { personalMessages, workMessages, email, general };

inline constexpr std::array<StyleCategory, 4> kAllStyleCategorys{StyleCategory::personalMessages, StyleCategory::workMessages, StyleCategory::email, StyleCategory::general};

constexpr std::string_view rawValue(StyleCategory v) {
  switch (v) {
    case StyleCategory::personalMessages: return "personalMessages";
    case StyleCategory::workMessages: return "workMessages";
    case StyleCategory::email: return "email";
    case StyleCategory::general: return "general";
  }
  return {};
}

constexpr std::optional<StyleCategory> styleCategoryFromRawValue(std::string_view raw) {
  for (auto v : kAllStyleCategorys)
    if (rawValue(v) == raw) return v;
  return std::nullopt;
}

}  // namespace zorel
