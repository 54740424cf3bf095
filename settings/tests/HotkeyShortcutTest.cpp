#include "settings/HotkeyShortcut.h"

#include <gtest/gtest.h>

namespace zorel {
namespace {

using H = HotkeyShortcut;

TEST(HotkeyShortcut, JsonIsCompactWithFixedMemberOrder) {
  EXPECT_EQ(H::fnAlone().toJSON(), R"({"keyCode":63,"modifierFlags":0})");
  EXPECT_EQ((H{65535, 1ull << 31}).toJSON(), R"({"keyCode":65535,"modifierFlags":2147483648})");
}

TEST(HotkeyShortcut, DecodingTable) {
  struct Case {
    const char* json;
    std::optional<H> want;
  };
  const Case cases[] = {
      {R"({"keyCode":63,"modifierFlags":0})", H::fnAlone()},
      {R"({"modifierFlags":0,"keyCode":61})", H::legacyDefault()},
      {R"({"keyCode":9,"modifierFlags":1179648,"extra":true})", H{9, H::kCommand | H::kShift}},
      // Generic command dropped when a command side bit is present; unknown bits dropped.
      {R"({"keyCode":65535,"modifierFlags":17825793})", H{65535, H::kCommandLeft}},
      {R"({"keyCode":65535,"modifierFlags":18446744073709551615})",
       H{65535, H::kCommandLeft | H::kCommandRight | H::kOptionLeft | H::kOptionRight |
                    H::kControlLeft | H::kControlRight | H::kShiftLeft | H::kShiftRight}},
      {R"({"keyCode":65536,"modifierFlags":0})", std::nullopt},
      {R"({"keyCode":-1,"modifierFlags":0})", std::nullopt},
      {R"({"keyCode":63})", std::nullopt},
      {R"({"keyCode":"63","modifierFlags":0})", std::nullopt},
      {R"({"keyCode":63.5,"modifierFlags":0})", std::nullopt},
      {R"([63,0])", std::nullopt},
      {"", std::nullopt},
      {"{", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(H::fromJSON(c.json), c.want);
  }
}

TEST(HotkeyShortcut, DisplayComponentsTable) {
  struct Case {
    H shortcut;
    const char* want;
  };
  const Case cases[] = {
      {{65535, H::kCommandLeft | H::kOption}, "\u2325 \u2318L"},
      {{9, H::kCommand | H::kShift}, "\u21E7 \u2318 V"},
      {{63, 0}, "fn"},
      {{42, 0}, "Key42"},
      {{49, H::kControlLeft | H::kControlRight}, "\u2303L \u2303R Space"},
      {{61, 0}, "\u2325R"},
      {{65535, 0}, ""},
      {{0, H::kShiftRight | H::kOptionLeft | H::kControl}, "\u2303 \u2325L \u21E7R A"},
      {{126, 0}, "\u2191"},
      {{53, H::kCommand}, "\u2318 \u238B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(c.shortcut.displayComponents(), c.want);
  }
}

TEST(HotkeyShortcut, EqualityAndHash) {
  EXPECT_EQ(H::fnAlone(), (H{63, 0}));
  EXPECT_NE(H::fnAlone(), H::legacyDefault());
  EXPECT_NE(std::hash<H>{}(H{63, 0}), std::hash<H>{}(H{63, H::kShift}));
}

}  // namespace
}  // namespace zorel
