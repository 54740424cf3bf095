#include "hotkeys/ModifierHotkey.h"

#include <gtest/gtest.h>

namespace zorel {
namespace {

using H = HotkeyShortcut;
using B = HotkeyModifierBase;
using S = HotkeyModifierSide;
using R = ModifierSideRequirement;

TEST(ModifierHotkey, FromShortcutTable) {
  struct Case {
    H shortcut;
    std::optional<ModifierHotkey> expected;
  };
  const Case cases[] = {
      {{H::kNoKey, H::kCommand}, ModifierHotkey::modifier(B::command, S::right, true)},
      {{H::kNoKey, H::kCommandLeft}, ModifierHotkey::modifier(B::command, S::left, false)},
      {{H::kNoKey, H::kCommand | H::kCommandLeft | H::kCommandRight}, std::nullopt},
      {{H::kNoKey, H::kCommand | H::kOption}, std::nullopt},
      {{H::kNoKey, 0}, std::nullopt},
      {{H::kNoKey, H::kControlRight}, ModifierHotkey::modifier(B::control, S::right, false)},
      {{63, 0}, ModifierHotkey::fn()},
      {{63, H::kCommand}, std::nullopt},
      {{61, 0}, ModifierHotkey::modifier(B::option, S::right, false)},
      {{61, H::kOption}, std::nullopt},
      {{57, 0}, std::nullopt},
      {{0, 0}, std::nullopt},
      {{55, 0}, ModifierHotkey::modifier(B::command, S::left, false)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ModifierHotkey::fromShortcut(c.shortcut), c.expected) << c.shortcut.toJSON();
  }
}

TEST(ModifierHotkey, DefaultDictateIsRightControl) {
  auto hk = ModifierHotkey::fromShortcut(H::defaultDictate());
  ASSERT_TRUE(hk);
  EXPECT_TRUE(hk->matchesKeyCode(62));
  EXPECT_FALSE(hk->matchesKeyCode(59));
}

TEST(ModifierHotkey, MaskKeepsOnlySideBitsWhenASideIsNamed) {
  EXPECT_EQ(shortcutModifierMask(H::kCommand | H::kCommandLeft | modifier_bits::kCapsLock | modifier_bits::kFunction),
            H::kCommandLeft);
}

TEST(ModifierHotkey, SideRequirementAndRequiredSides) {
  EXPECT_EQ(modifierSideRequirement(B::option, H::kOptionLeft | H::kOptionRight), R::both);
  EXPECT_EQ(modifierSideRequirement(B::option, H::kOption), R::either);
  EXPECT_EQ(modifierSideRequirement(B::option, 0), R::none);
  const std::vector<B> order{B::control, B::option, B::shift, B::command};
  EXPECT_EQ(requiredModifierSides(order, H::kCommand | H::kShiftLeft | H::kShiftRight | H::kControlRight),
            (std::vector<std::uint64_t>{H::kControlRight, H::kShiftLeft, H::kShiftRight, H::kCommand}));
}

TEST(ModifierHotkey, ModifiersSatisfyShortcutTable) {
  const std::uint64_t leftCommand = H::kCommandLeft;
  struct Case {
    std::uint64_t held;
    bool expected;
  };
  const Case cases[] = {
      {H::kCommand | H::kCommandLeft, true},
      {H::kCommand | H::kCommandLeft | H::kCommandRight, true},
      {H::kCommand | H::kCommandRight, false},
      {H::kCommand | H::kCommandLeft | H::kShift, false},
      {H::kCommand, false},
  };
  for (const auto& c : cases) EXPECT_EQ(modifiersSatisfyShortcut(c.held, leftCommand), c.expected) << c.held;
  EXPECT_TRUE(modifiersSatisfyShortcut(H::kOption | H::kOptionRight, H::kOption));
  EXPECT_FALSE(modifiersSatisfyShortcut(0, H::kOption));
}

TEST(ModifierHotkey, ApplyModifierKeyCodeFollowsSides) {
  std::uint64_t state = 0;
  applyModifierKeyCode(61, H::kOption, state);
  EXPECT_EQ(state, H::kOption | H::kOptionRight);
  state |= H::kOptionLeft;
  applyModifierKeyCode(61, H::kOption, state);  // right option went up while left stays down
  EXPECT_EQ(state, H::kOption | H::kOptionLeft);
  state = H::kOption | H::kOptionRight;
  applyModifierKeyCode(61, 0, state);
  EXPECT_EQ(state, 0u);
  // Caps lock and fn leave the tracked state alone.
  state = H::kShift | H::kShiftLeft;
  EXPECT_EQ(applyModifierKeyCode(57, H::kOption, state), R::none);
  applyModifierKeyCode(63, H::kOption, state);
  EXPECT_EQ(state, H::kShift | H::kShiftLeft);
}

TEST(ModifierHotkey, MergeModifierFlagsDropsGenericWithoutSide) {
  EXPECT_EQ(mergeModifierFlags(H::kShift, 0), H::kShift);
  EXPECT_EQ(mergeModifierFlags(0, H::kShift), 0u);
  EXPECT_EQ(mergeModifierFlags(0, H::kShift | H::kShiftLeft), H::kShift | H::kShiftLeft);
}

TEST(ModifierHotkey, IsDownInDeviceFlagsForRightCommand) {
  const auto hk = ModifierHotkey::modifier(B::command, S::right, false);
  EXPECT_TRUE(hk.isDownInDeviceFlags(H::kCommand | 0x10));
  EXPECT_FALSE(hk.isDownInDeviceFlags(H::kCommand | 0x08));
  EXPECT_TRUE(hk.isDownInDeviceFlags(H::kCommand));
  EXPECT_FALSE(hk.isDownInDeviceFlags(0x10));
  EXPECT_TRUE(ModifierHotkey::fn().isDownInDeviceFlags(modifier_bits::kFunction));
}

TEST(ModifierHotkey, MatchesKeyCodeAndModifierState) {
  const auto either = ModifierHotkey::modifier(B::option, S::right, true);
  EXPECT_TRUE(either.matchesKeyCode(58));
  EXPECT_TRUE(either.matchesKeyCode(61));
  const auto left = ModifierHotkey::modifier(B::option, S::left, false);
  EXPECT_TRUE(left.matchesKeyCode(58));
  EXPECT_FALSE(left.matchesKeyCode(61));
  EXPECT_FALSE(ModifierHotkey::fn().matchesKeyCode(63));
  EXPECT_TRUE(left.isDownInModifierState(H::kOption | H::kOptionLeft | H::kOptionRight));
  EXPECT_FALSE(left.isDownInModifierState(H::kOption | H::kOptionRight));
  EXPECT_TRUE(either.isDownInModifierState(H::kOption));
}

}  // namespace
}  // namespace zorel
