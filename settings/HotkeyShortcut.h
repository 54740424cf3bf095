// A keyboard shortcut: a virtual key code and modifier flags, kept in the user
// defaults as compact JSON, e.g. {"keyCode":63,"modifierFlags":0}.
//
// Modifier bits: generic shift 1<<17, control 1<<18, option 1<<19, command
// 1<<20; side bits command left 1<<24, right 1<<25, option left 1<<26, right
// 1<<27, control left 1<<28, right 1<<29, shift left 1<<30, right 1<<31.
// keyCode 0xFFFF means a modifier-only chord.
//
// Value type; thread-compatible.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorel {

struct HotkeyShortcut {
  std::uint16_t keyCode = 0;
  std::uint64_t modifierFlags = 0;

  static constexpr std::uint16_t kNoKey = 0xFFFF;
  static constexpr std::uint16_t kFnKeyCode = 63;
  static constexpr std::uint16_t kRightOptionKeyCode = 61;

  static constexpr std::uint64_t kShift = 1ull << 17;
  static constexpr std::uint64_t kControl = 1ull << 18;
  static constexpr std::uint64_t kOption = 1ull << 19;
  static constexpr std::uint64_t kCommand = 1ull << 20;
  static constexpr std::uint64_t kCommandLeft = 1ull << 24;
  static constexpr std::uint64_t kCommandRight = 1ull << 25;
  static constexpr std::uint64_t kOptionLeft = 1ull << 26;
  static constexpr std::uint64_t kOptionRight = 1ull << 27;
  static constexpr std::uint64_t kControlLeft = 1ull << 28;
  static constexpr std::uint64_t kControlRight = 1ull << 29;
  static constexpr std::uint64_t kShiftLeft = 1ull << 30;
  static constexpr std::uint64_t kShiftRight = 1ull << 31;

  // Fn alone: still a valid shortcut where a keyboard sends an fn key.
  static constexpr HotkeyShortcut fnAlone() { return {kFnKeyCode, 0}; }
  // The default Dictate shortcut: Right Ctrl alone (most Linux keyboards send
  // no fn key), used wherever no valid shortcut is stored.
  static constexpr HotkeyShortcut defaultDictate() { return {kNoKey, kControlRight}; }
  // Right Option alone: the dictation shortcut older versions used implicitly.
  static constexpr HotkeyShortcut legacyDefault() { return {kRightOptionKeyCode, 0}; }

  // Compact JSON with the members in the order keyCode, modifierFlags.
  std::string toJSON() const;
  // Accepts the two members in any order (other members are ignored); the
  // flags pass through the modifier normalisation. None when the text is not
  // such an object or a member is missing or out of range.
  static std::optional<HotkeyShortcut> fromJSON(std::string_view json);

  // The components shown to the user, e.g. {"⌥", "⌘L"}.
  std::vector<std::string> displayComponentList() const;
  // The components joined by single spaces, e.g. "⇧ ⌘ V".
  std::string displayComponents() const;

  // The name of a key code as shown to the user ("fn", "Space", "Key42").
  static std::string keyName(std::uint16_t keyCode);

  friend bool operator==(const HotkeyShortcut&, const HotkeyShortcut&) = default;
};

}  // namespace zorel

template <>
struct std::hash<zorel::HotkeyShortcut> {
  std::size_t operator()(const zorel::HotkeyShortcut& s) const noexcept {
    return std::hash<std::uint64_t>{}(s.modifierFlags * 0x9E3779B97F4A7C15ull ^ s.keyCode);
  }
};
