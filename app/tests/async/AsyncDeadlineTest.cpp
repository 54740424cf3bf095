#include "app/AsyncDeadline.h"

#include <gtest/gtest.h>

#include "runtime/TestRuntime.h"

using namespace zorel;
using namespace zorel::runtime;

TEST(AsyncDeadline, OperationWinsBeforeDeadline) {
  TestRuntime rt;
  auto h = spawnOnMain([]() -> Task<int> {
    co_return co_await withDeadline(
        1.0, [] { return DeadlineReached(); }, []() -> Task<int> { co_return 7; });
  });
  rt.runUntilIdle();
  ASSERT_TRUE(h.isDone());
  EXPECT_EQ(h.get(), 7);
}
