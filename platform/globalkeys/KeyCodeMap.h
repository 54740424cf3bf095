// Linux key codes (evdev; X11 key codes are these plus 8) to the macOS-style
// virtual key codes the shortcut record and the hotkey logic use, and the
// modifier flags of each modifier key. Stateless; thread-safe.
#pragma once

#include <cstdint>
#include <optional>

namespace zorel::platform {

namespace mac_key {
inline constexpr std::uint16_t kV = 9;
inline constexpr std::uint16_t kEscape = 53;
inline constexpr std::uint16_t kRightCommand = 54;
inline constexpr std::uint16_t kLeftCommand = 55;
inline constexpr std::uint16_t kLeftShift = 56;
inline constexpr std::uint16_t kCapsLock = 57;
inline constexpr std::uint16_t kLeftOption = 58;
inline constexpr std::uint16_t kLeftControl = 59;
inline constexpr std::uint16_t kRightShift = 60;
inline constexpr std::uint16_t kRightOption = 61;
inline constexpr std::uint16_t kRightControl = 62;
inline constexpr std::uint16_t kFunction = 63;
// A key without a macOS counterpart: an ordinary, non-modifier key.
inline constexpr std::uint16_t kUnmapped = 0xFFFE;
}  // namespace mac_key

inline constexpr int kX11KeycodeOffset = 8;

// The macOS-style code of an evdev key code (kUnmapped for keys without one).
std::uint16_t macKeyCodeFromEvdev(std::uint16_t evdevCode);

// The flag bits a held modifier key contributes (generic and device side
// bits; the function bit for fn), or none when the key is no modifier.
std::optional<std::uint64_t> modifierFlagsOfEvdevKey(std::uint16_t evdevCode);

}  // namespace zorel::platform
