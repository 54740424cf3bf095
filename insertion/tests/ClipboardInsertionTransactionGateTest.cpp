#include <gtest/gtest.h>

#include "insertion/ClipboardInsertionTransactionGate.h"
#include "runtime/TestRuntime.h"

namespace zorel {
namespace {

using Token = ClipboardInsertionTransactionGate::Token;
using Handle = runtime::TaskHandle<std::optional<Token>>;

class Gate : public ::testing::Test {
 protected:
  Handle acquire() {
    auto g = gate;
    auto h = runtime::spawnOnMain([g]() { return g->acquire(); });
    rt.runUntilIdle();
    return h;
  }
  runtime::TestRuntime rt;
  std::shared_ptr<ClipboardInsertionTransactionGate> gate = std::make_shared<ClipboardInsertionTransactionGate>();
};

TEST_F(Gate, ServesWaitersInOrderAndSkipsACancelledOne) {
  auto owner = acquire();
  ASSERT_TRUE(owner.isDone());
  auto a = acquire(), b = acquire(), c = acquire();
  EXPECT_FALSE(a.isDone());
  b.cancel();
  rt.runUntilIdle();
  ASSERT_TRUE(b.isDone());
  EXPECT_EQ(b.get(), std::nullopt);

  gate->release(*owner.get());
  rt.runUntilIdle();
  ASSERT_TRUE(a.isDone());
  EXPECT_FALSE(c.isDone());
  gate->release(*owner.get());  // a stale token changes nothing
  rt.runUntilIdle();
  EXPECT_FALSE(c.isDone());
  gate->release(*a.get());
  rt.runUntilIdle();
  ASSERT_TRUE(c.isDone());
  gate->release(*c.get());
  EXPECT_FALSE(gate->isHeld());
}

TEST_F(Gate, TheNinthWaiterIsRefusedAtOnce) {
  auto owner = acquire();
  std::vector<Handle> waiting;
  for (int i = 0; i < 8; ++i) waiting.push_back(acquire());
  auto ninth = acquire();
  ASSERT_TRUE(ninth.isDone());
  EXPECT_EQ(ninth.get(), std::nullopt);
  EXPECT_EQ(gate->waiting(), 8u);
  gate->release(*owner.get());
  rt.runUntilIdle();
  for (auto& w : waiting) {
    ASSERT_TRUE(w.isDone());
    gate->release(*w.get());
    rt.runUntilIdle();
  }
  EXPECT_FALSE(gate->isHeld());
}

TEST_F(Gate, AWaiterCancelledAfterItsGrantPassesTheGateOn) {
  auto owner = acquire();
  auto a = acquire(), b = acquire();
  gate->release(*owner.get());  // grants a, which has not resumed yet
  a.cancel();
  rt.runUntilIdle();
  ASSERT_TRUE(a.isDone());
  EXPECT_EQ(a.get(), std::nullopt);
  ASSERT_TRUE(b.isDone());
  ASSERT_TRUE(b.get().has_value());
  gate->release(*b.get());
  EXPECT_FALSE(gate->isHeld());
}

}  // namespace
}  // namespace zorel
