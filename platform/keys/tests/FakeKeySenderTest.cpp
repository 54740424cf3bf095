#include <gtest/gtest.h>

#include "platform/keys/FakeKeySender.h"

namespace zorel::platform {
namespace {

TEST(FakeKeySender, RecordsEventsAndReportsTheStateTheTestSets) {
  FakeKeySender keys;
  EXPECT_TRUE(keys.post(SyntheticKey::control, true));
  EXPECT_TRUE(keys.post(SyntheticKey::control, false));
  EXPECT_EQ(keys.events(), (std::vector<std::string>{"control-down", "control-up"}));
  keys.setHardwareModifiersHeld(true);
  EXPECT_TRUE(keys.modifiersHeld());
  keys.setFailing(true);
  EXPECT_FALSE(keys.post(SyntheticKey::v, true));
  EXPECT_EQ(keys.secondsSinceUserInput(), std::nullopt);
}

}  // namespace
}  // namespace zorel::platform
