#include "settings/HotkeyShortcut.h"

#include "hotkeys/ShortcutModifierMask.h"

#include <nlohmann/json.hpp>

namespace zorel {

std::string HotkeyShortcut::toJSON() const {
  return "{\"keyCode\":" + std::to_string(keyCode) +
         ",\"modifierFlags\":" + std::to_string(modifierFlags) + "}";
}

std::optional<HotkeyShortcut> HotkeyShortcut::fromJSON(std::string_view json) {
  auto j = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (!j.is_object()) return std::nullopt;
  auto kc = j.find("keyCode");
  auto mf = j.find("modifierFlags");
  if (kc == j.end() || mf == j.end()) return std::nullopt;
  if (!kc->is_number_integer() || !mf->is_number_integer()) return std::nullopt;
  if (kc->is_number_unsigned() ? kc->get<std::uint64_t>() > 0xFFFF
                               : (kc->get<std::int64_t>() < 0 || kc->get<std::int64_t>() > 0xFFFF))
    return std::nullopt;
  if (!mf->is_number_unsigned() && mf->get<std::int64_t>() < 0) return std::nullopt;
  HotkeyShortcut s;
  s.keyCode = static_cast<std::uint16_t>(kc->get<std::uint64_t>());
  s.modifierFlags = shortcutModifierMask(mf->get<std::uint64_t>());
  return s;
}

std::string HotkeyShortcut::keyName(std::uint16_t code) {
  switch (code) {
    case 0: return "A";
    case 1: return "S";
    case 2: return "D";
    case 3: return "F";
    case 4: return "H";
    case 5: return "G";
    case 6: return "Z";
    case 7: return "X";
    case 8: return "C";
    case 9: return "V";
    case 11: return "B";
    case 12: return "Q";
    case 13: return "W";
    case 14: return "E";
    case 15: return "R";
    case 16: return "Y";
    case 17: return "T";
    case 31: return "O";
    case 32: return "U";
    case 34: return "I";
    case 35: return "P";
    case 36: return "\u21A9";
    case 37: return "L";
    case 38: return "J";
    case 40: return "K";
    case 45: return "N";
    case 46: return "M";
    case 49: return "Space";
    case 51: return "\u232B";
    case 53: return "\u238B";
    case 54: return "\u2318R";
    case 55: return "\u2318L";
    case 56: return "\u21E7L";
    case 58: return "\u2325L";
    case 59: return "\u2303L";
    case 60: return "\u21E7R";
    case 61: return "\u2325R";
    case 62: return "\u2303R";
    case 63: return "fn";
    case 123: return "\u2190";
    case 124: return "\u2192";
    case 125: return "\u2193";
    case 126: return "\u2191";
    case kNoKey: return "";
    default: return "Key" + std::to_string(code);
  }
}

std::vector<std::string> HotkeyShortcut::displayComponentList() const {
  struct Modifier {
    const char* symbol;
    std::uint64_t generic, left, right;
  };
  static constexpr Modifier kOrder[] = {
      {"\u2303", kControl, kControlLeft, kControlRight},
      {"\u2325", kOption, kOptionLeft, kOptionRight},
      {"\u21E7", kShift, kShiftLeft, kShiftRight},
      {"\u2318", kCommand, kCommandLeft, kCommandRight},
  };
  std::vector<std::string> out;
  bool anyModifier = false;
  for (const auto& m : kOrder) {
    const bool l = modifierFlags & m.left, r = modifierFlags & m.right;
    if (l) out.push_back(std::string(m.symbol) + "L");
    if (r) out.push_back(std::string(m.symbol) + "R");
    if (!l && !r && (modifierFlags & m.generic)) out.push_back(m.symbol);
    anyModifier = anyModifier || l || r || (modifierFlags & m.generic);
  }
  if (!(keyCode == kNoKey && anyModifier)) out.push_back(keyName(keyCode));
  return out;
}

std::string HotkeyShortcut::displayComponents() const {
  std::string out;
  for (const auto& c : displayComponentList()) {
    if (!out.empty()) out += ' ';
    out += c;
  }
  return out;
}

}  // namespace zorel
