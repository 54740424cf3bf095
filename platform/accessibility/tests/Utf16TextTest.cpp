#include <gtest/gtest.h>

#include "platform/accessibility/Utf16Text.h"

namespace zorel::platform {
namespace {

TEST(Utf16Text, PositionsCountUtf16Units) {
  const std::string text = "a😀é";  // 1 + 2 + 1 units
  EXPECT_EQ(utf16Length(text), 4);
  EXPECT_EQ(utf16Substring(text, 1, 2), "😀");
  EXPECT_EQ(utf16Substring(text, 3, 10), "é");
  EXPECT_EQ(utf16Substring(text, 4, 1), "");
  EXPECT_EQ(utf16Substring(text, 2, 1), std::nullopt);  // inside the emoji
  EXPECT_EQ(utf16Substring(text, 5, 1), std::nullopt);
  EXPECT_EQ(utf16Substring(text, -1, 1), std::nullopt);
  EXPECT_EQ(utf16Substring(text, 1, 0), "");
  EXPECT_EQ(utf8OffsetOfUtf16(text, 3), 5u);
}

}  // namespace
}  // namespace zorel::platform
