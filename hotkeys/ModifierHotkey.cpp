#include "hotkeys/ModifierHotkey.h"

namespace zorel {

namespace {
using H = HotkeyShortcut;

constexpr std::uint16_t kLeftCode[4] = {55, 58, 59, 56};   // command, option, control, shift
constexpr std::uint16_t kRightCode[4] = {54, 61, 62, 60};

int index(HotkeyModifierBase m) { return static_cast<int>(m); }

bool isSideModifierKey(std::uint16_t k) { return k >= 54 && k <= 62 && k != 57; }
}  // namespace

std::uint64_t genericBit(HotkeyModifierBase m) {
  switch (m) {
    case HotkeyModifierBase::command: return H::kCommand;
    case HotkeyModifierBase::option: return H::kOption;
    case HotkeyModifierBase::control: return H::kControl;
    case HotkeyModifierBase::shift: return H::kShift;
  }
  return 0;
}

std::uint64_t sideBit(HotkeyModifierBase m, HotkeyModifierSide side) {
  const bool left = side == HotkeyModifierSide::left;
  switch (m) {
    case HotkeyModifierBase::command: return left ? H::kCommandLeft : H::kCommandRight;
    case HotkeyModifierBase::option: return left ? H::kOptionLeft : H::kOptionRight;
    case HotkeyModifierBase::control: return left ? H::kControlLeft : H::kControlRight;
    case HotkeyModifierBase::shift: return left ? H::kShiftLeft : H::kShiftRight;
  }
  return 0;
}

std::uint64_t deviceSideBit(HotkeyModifierBase m, HotkeyModifierSide side) {
  const bool left = side == HotkeyModifierSide::left;
  switch (m) {
    case HotkeyModifierBase::command: return left ? 0x08 : 0x10;
    case HotkeyModifierBase::option: return left ? 0x20 : 0x40;
    case HotkeyModifierBase::control: return left ? 0x01 : 0x2000;
    case HotkeyModifierBase::shift: return left ? 0x02 : 0x04;
  }
  return 0;
}

std::optional<HotkeyModifierBase> hotkeyModifierBaseFromKeyCode(std::uint16_t keyCode) {
  switch (keyCode) {
    case 54:
    case 55: return HotkeyModifierBase::command;
    case 56:
    case 60: return HotkeyModifierBase::shift;
    case 58:
    case 61: return HotkeyModifierBase::option;
    case 59:
    case 62: return HotkeyModifierBase::control;
    default: return std::nullopt;
  }
}

static std::optional<HotkeyModifierSide> sideOfKeyCode(std::uint16_t keyCode) {
  switch (keyCode) {
    case 55:
    case 56:
    case 58:
    case 59: return HotkeyModifierSide::left;
    case 54:
    case 60:
    case 61:
    case 62: return HotkeyModifierSide::right;
    default: return std::nullopt;
  }
}

ModifierSideRequirement modifierSideRequirement(HotkeyModifierBase m, std::uint64_t w) {
  const bool l = w & sideBit(m, HotkeyModifierSide::left);
  const bool r = w & sideBit(m, HotkeyModifierSide::right);
  if (l && r) return ModifierSideRequirement::both;
  if (l) return ModifierSideRequirement::left;
  if (r) return ModifierSideRequirement::right;
  if (w & genericBit(m)) return ModifierSideRequirement::either;
  return ModifierSideRequirement::none;
}

std::vector<std::uint64_t> requiredModifierSides(const std::vector<HotkeyModifierBase>& order,
                                                 std::uint64_t word) {
  const std::uint64_t w = shortcutModifierMask(word);
  std::vector<std::uint64_t> out;
  for (auto m : order) {
    const auto lb = sideBit(m, HotkeyModifierSide::left), rb = sideBit(m, HotkeyModifierSide::right);
    if (w & lb) {
      out.push_back(lb);
      if (w & rb) out.push_back(rb);
    } else if (w & rb) {
      out.push_back(rb);
    } else if (w & genericBit(m)) {
      out.push_back(genericBit(m));
    }
  }
  return out;
}

bool modifiersSatisfyShortcut(std::uint64_t held, std::uint64_t shortcut) {
  using R = ModifierSideRequirement;
  const auto h = shortcutModifierMask(held), s = shortcutModifierMask(shortcut);
  for (auto m : kAllHotkeyModifierBases) {
    const R r = modifierSideRequirement(m, s), hr = modifierSideRequirement(m, h);
    bool ok = false;
    switch (r) {
      case R::none: ok = hr == R::none; break;
      case R::either: ok = hr != R::none; break;
      case R::left: ok = hr == R::left || hr == R::both; break;
      case R::right: ok = hr == R::right || hr == R::both; break;
      case R::both: ok = hr == R::both; break;
    }
    if (!ok) return false;
  }
  return true;
}

ModifierSideRequirement applyModifierKeyCode(std::uint16_t k, std::uint64_t e, std::uint64_t& state) {
  using R = ModifierSideRequirement;
  if (!isSideModifierKey(k)) return R::none;
  const auto m = *hotkeyModifierBaseFromKeyCode(k);
  const auto side = *sideOfKeyCode(k);
  const auto other = side == HotkeyModifierSide::left ? HotkeyModifierSide::right : HotkeyModifierSide::left;
  const std::uint64_t own = sideBit(m, side), otherBit = sideBit(m, other), generic = genericBit(m);
  const R r = modifierSideRequirement(m, shortcutModifierMask(e));
  switch (r) {
    case R::left:
      if (side == HotkeyModifierSide::left) state |= own; else state &= ~own;
      state |= generic;
      break;
    case R::right:
      if (side == HotkeyModifierSide::right) state |= own; else state &= ~own;
      state |= generic;
      break;
    case R::both:
      state |= own | generic;
      break;
    case R::either:
      if (!(state & own)) state |= own;
      else if (state & otherBit) state &= ~own;
      break;
    case R::none:
      state &= ~own;
      break;
  }
  if (state & (own | otherBit)) state |= generic; else state &= ~generic;
  return r;
}

std::uint64_t mergeModifierFlags(std::uint64_t e, std::uint64_t state) {
  for (auto m : kAllHotkeyModifierBases) {
    const auto g = genericBit(m);
    const auto sides = sideBit(m, HotkeyModifierSide::left) | sideBit(m, HotkeyModifierSide::right);
    if (e & g) state |= g;
    else if ((state & g) && !(state & sides)) state &= ~g;
  }
  return state;
}

std::optional<ModifierHotkey> ModifierHotkey::fromShortcut(const HotkeyShortcut& s) {
  using R = ModifierSideRequirement;
  if (s.keyCode == H::kFnKeyCode) {
    if (s.modifierFlags == 0) return fn();
    return std::nullopt;
  }
  if (s.keyCode == H::kNoKey) {
    const auto w = shortcutModifierMask(s.modifierFlags);
    std::optional<HotkeyModifierBase> only;
    int count = 0;
    for (auto m : kAllHotkeyModifierBases) {
      if (modifierSideRequirement(m, w) != R::none) {
        only = m;
        ++count;
      }
    }
    if (count != 1) return std::nullopt;
    switch (modifierSideRequirement(*only, w)) {
      case R::either: return modifier(*only, HotkeyModifierSide::right, true);
      case R::left: return modifier(*only, HotkeyModifierSide::left, false);
      case R::right: return modifier(*only, HotkeyModifierSide::right, false);
      case R::both:
      case R::none: return std::nullopt;
    }
    return std::nullopt;
  }
  if (s.modifierFlags != 0 || !isSideModifierKey(s.keyCode)) return std::nullopt;
  return modifier(*hotkeyModifierBaseFromKeyCode(s.keyCode), *sideOfKeyCode(s.keyCode), false);
}

bool ModifierHotkey::matchesKeyCode(std::uint16_t keyCode) const {
  if (isFn()) return false;
  const int i = index(base->modifier);
  if (matchesEitherSide) return keyCode == kLeftCode[i] || keyCode == kRightCode[i];
  return keyCode == (base->side == HotkeyModifierSide::left ? kLeftCode[i] : kRightCode[i]);
}

bool ModifierHotkey::isDownInModifierState(std::uint64_t state) const {
  using R = ModifierSideRequirement;
  if (isFn()) return state & modifier_bits::kFunction;
  const R r = modifierSideRequirement(base->modifier, shortcutModifierMask(state));
  if (matchesEitherSide) return r != R::none;
  if (base->side == HotkeyModifierSide::left) return r == R::left || r == R::both;
  return r == R::right || r == R::both;
}

bool ModifierHotkey::isDownInDeviceFlags(std::uint64_t f) const {
  if (isFn()) return f & modifier_bits::kFunction;
  if (!(f & genericBit(base->modifier))) return false;
  if (matchesEitherSide) return true;
  if (f & deviceSideBit(base->modifier, base->side)) return true;
  const auto other = base->side == HotkeyModifierSide::left ? HotkeyModifierSide::right : HotkeyModifierSide::left;
  return !(f & deviceSideBit(base->modifier, other));
}

}  // namespace zorel
