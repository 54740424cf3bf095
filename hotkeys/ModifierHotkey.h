// Single-modifier dictation shortcuts and the modifier word they are read
// from. A modifier word is a 64-bit flags value: caps lock 1<<16, the generic
// shift/control/option/command bits 1<<17..1<<20, function 1<<23, and this
// system's own side bits 1<<24..1<<31 (command L/R, option L/R, control L/R,
// shift L/R). Raw event flags use the same layout, with the key source's
// device side bits in the low 16 bits (command L 0x08 R 0x10, option L 0x20
// R 0x40, control L 0x01 R 0x2000, shift L 0x02 R 0x04).
//
//   auto hk = ModifierHotkey::fromShortcut(settings.hotkeyShortcut());
//   if (hk && hk->isDownInModifierState(trackedState)) ...
//
// Pure functions and value types; thread-safe.
#pragma once

#include "hotkeys/ShortcutModifierMask.h"
#include "settings/HotkeyShortcut.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zorel {

enum class HotkeyModifierBase { command, option, control, shift };
enum class HotkeyModifierSide { left, right };

inline constexpr std::array<HotkeyModifierBase, 4> kAllHotkeyModifierBases{
    HotkeyModifierBase::command, HotkeyModifierBase::option, HotkeyModifierBase::control,
    HotkeyModifierBase::shift};

// Ordered none < either < left < right < both.
enum class ModifierSideRequirement { none = 0, either = 1, left = 2, right = 3, both = 4 };

namespace modifier_bits {
inline constexpr std::uint64_t kCapsLock = 1ull << 16;
inline constexpr std::uint64_t kFunction = 1ull << 23;
}  // namespace modifier_bits

// The generic bit and the left and right side bits of a modifier.
std::uint64_t genericBit(HotkeyModifierBase m);
std::uint64_t sideBit(HotkeyModifierBase m, HotkeyModifierSide side);
// The device-dependent side bit of raw event flags.
std::uint64_t deviceSideBit(HotkeyModifierBase m, HotkeyModifierSide side);

std::optional<HotkeyModifierBase> hotkeyModifierBaseFromKeyCode(std::uint16_t keyCode);

ModifierSideRequirement modifierSideRequirement(HotkeyModifierBase m, std::uint64_t word);
// One single-bit word per key the user must hold, in the given order.
std::vector<std::uint64_t> requiredModifierSides(const std::vector<HotkeyModifierBase>& order,
                                                 std::uint64_t word);
bool modifiersSatisfyShortcut(std::uint64_t held, std::uint64_t shortcut);
// Keeps the side bits of `state` in step with one flags-changed event.
ModifierSideRequirement applyModifierKeyCode(std::uint16_t keyCode, std::uint64_t eventFlags,
                                             std::uint64_t& state);
std::uint64_t mergeModifierFlags(std::uint64_t eventFlags, std::uint64_t state);

struct ModifierHotkey {
  struct Base {
    HotkeyModifierBase modifier;
    HotkeyModifierSide side;
    bool operator==(const Base&) const = default;
  };
  // Either a modifier with a side, or the fn key.
  std::optional<Base> base;  // none: fn
  bool matchesEitherSide = false;

  static ModifierHotkey fn() { return {}; }
  static ModifierHotkey modifier(HotkeyModifierBase m, HotkeyModifierSide side, bool eitherSide) {
    return {Base{m, eitherSide ? HotkeyModifierSide::right : side}, eitherSide};
  }

  bool isFn() const { return !base.has_value(); }

  static std::optional<ModifierHotkey> fromShortcut(const HotkeyShortcut& shortcut);
  bool matchesKeyCode(std::uint16_t keyCode) const;
  bool isDownInModifierState(std::uint64_t state) const;
  bool isDownInDeviceFlags(std::uint64_t flags) const;

  bool operator==(const ModifierHotkey& o) const {
    if (isFn() || o.isFn()) return isFn() && o.isFn() && matchesEitherSide == o.matchesEitherSide;
    return *base == *o.base && matchesEitherSide == o.matchesEitherSide;
  }
};

}  // namespace zorel
