#include <gtest/gtest.h>

#include <QCoreApplication>

#include "platform/network/FakeNetworkPathSource.h"
#include "platform/network/QtNetworkPathSource.h"
#include "runtime/ManualExecutor.h"

namespace zorel::platform {
namespace {

TEST(FakeNetworkPathSource, DeliversOnTheQueueUntilCancelled) {
  auto queue = std::make_shared<runtime::ManualExecutor>();
  FakeNetworkPathSource source;
  std::vector<NetworkPath> seen;
  source.deliver({NetworkPathStatus::unsatisfied, false, false});  // not started: dropped
  source.start(queue, [&](NetworkPath p) { seen.push_back(p); });
  source.deliver({NetworkPathStatus::unsatisfied, false, false});
  EXPECT_TRUE(seen.empty()) << "delivered on the queue, not inline";
  queue->runUntilIdle();
  ASSERT_EQ(seen.size(), 1u);
  source.deliver({NetworkPathStatus::satisfied, true, false});
  source.cancel();
  queue->runUntilIdle();
  EXPECT_EQ(seen.size(), 1u) << "queued paths are dropped by cancel";
}

TEST(QtNetworkPathSource, DeliversAFirstPathAndNothingAfterCancel) {
  auto queue = std::make_shared<runtime::ManualExecutor>();
  QtNetworkPathSource source;
  std::vector<NetworkPath> seen;
  source.start(queue, [&](NetworkPath p) { seen.push_back(p); });
  queue->runUntilIdle();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], source.currentPath());
  EXPECT_FALSE(seen[0].isConstrained);
  source.cancel();
  QCoreApplication::processEvents();
  queue->runUntilIdle();
  EXPECT_EQ(seen.size(), 1u);
}

}  // namespace
}  // namespace zorel::platform
