// The colour system's theme families. The chosen family is stored under
// "SelectedThemeFamily" by its raw value; a missing or unknown value gives the
// first family. Views that draw with theme colours re-read it when
// "NotionColorSystemThemeDidChange" is posted (with no object).
//
// Stateless; thread-safe.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace zorel {

struct NotionColorSystem {
  enum class ThemeFamily { warmTerminal, sage, blush, cleanModern, soft, clay, plum, system };

  static constexpr std::array<ThemeFamily, 8> kAllThemeFamilies{
      ThemeFamily::warmTerminal, ThemeFamily::sage, ThemeFamily::blush, ThemeFamily::cleanModern,
      ThemeFamily::soft,         ThemeFamily::clay, ThemeFamily::plum,  ThemeFamily::system};

  static constexpr ThemeFamily kDefaultThemeFamily = ThemeFamily::warmTerminal;
  static constexpr std::string_view kThemeDidChangeNotification = "NotionColorSystemThemeDidChange";
  static constexpr std::string_view kSelectedThemeFamilyKey = "SelectedThemeFamily";

  static constexpr std::string_view rawValue(ThemeFamily f) {
    switch (f) {
      case ThemeFamily::warmTerminal: return "warmTerminal";
      case ThemeFamily::sage: return "sage";
      case ThemeFamily::blush: return "blush";
      case ThemeFamily::cleanModern: return "cleanModern";
      case ThemeFamily::soft: return "soft";
      case ThemeFamily::clay: return "clay";
      case ThemeFamily::plum: return "plum";
      case ThemeFamily::system: return "system";
    }
    return {};
  }
  static constexpr std::optional<ThemeFamily> themeFamilyFromRawValue(std::string_view raw) {
    for (auto f : kAllThemeFamilies)
      if (rawValue(f) == raw) return f;
    return std::nullopt;
  }
};

}  // namespace zorel
