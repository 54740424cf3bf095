#include "diagnostics/PromoSpacingStore.h"

#include "platform/defaults/InMemoryUserDefaults.h"

#include <gtest/gtest.h>

namespace zorel {
namespace {

using namespace std::chrono;

TEST(PromoSpacingStore, LoadsDatesAndIgnoresOtherKinds) {
  platform::InMemoryUserDefaults d;
  d.set(PromoSpacingStore::kLastCommunityPromoDateKey, platform::DefaultsValue(platform::DefaultsDate{100.0}));
  d.set(PromoSpacingStore::kLastSupportPromptDateKey, 100.0);  // a number, not a date
  PromoSpacingStore store(d);
  ASSERT_TRUE(store.state().lastCommunityPromoDate);
  EXPECT_EQ(duration_cast<seconds>(store.state().lastCommunityPromoDate->time_since_epoch()).count(),
            978307200 + 100);
  EXPECT_FALSE(store.state().lastSupportPromptDate);
  EXPECT_FALSE(store.state().promoShownThisSession);
}

TEST(PromoSpacingStore, OnePromotionPerRun) {
  platform::InMemoryUserDefaults d;
  PromoSpacingStore store(d);
  const auto now = system_clock::time_point(seconds(978307200 + 5000));
  EXPECT_TRUE(store.reserveCommunityPromo(now));
  EXPECT_EQ(d.dateValue(PromoSpacingStore::kLastCommunityPromoDateKey)->secondsSinceReferenceDate, 5000.0);
  EXPECT_FALSE(store.reserveCommunityPromo(now + hours(1)));
  EXPECT_EQ(store.state().lastCommunityPromoDate, now);
  PromoSpacingStore nextRun(d);
  EXPECT_EQ(nextRun.state().lastCommunityPromoDate, now);
  EXPECT_TRUE(nextRun.reserveCommunityPromo(now + hours(2)));
}

}  // namespace
}  // namespace zorel
