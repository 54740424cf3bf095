#include "hotkeys/ShortcutCaptureGate.h"

#include "runtime/Runtime.h"
#include "runtime/TestRuntime.h"

#include <gtest/gtest.h>

namespace zorel {
namespace {

using namespace std::chrono_literals;

class ShortcutCaptureGateTest : public ::testing::Test {
 protected:
  ShortcutCaptureGateTest()
      : gate(ShortcutCaptureGate::create(15s, [] { return runtime::suspendAwareTimerService()->now(); },
                                         [this] { return active; })) {
    gate->observeDidChange([this] { ++changes; });
  }
  runtime::TestRuntime rt;
  bool active = true;
  int changes = 0;
  std::shared_ptr<ShortcutCaptureGate> gate;
};

TEST_F(ShortcutCaptureGateTest, ClosesAfterIdleTimeout) {
  gate->acquire();
  EXPECT_TRUE(gate->isCapturing());
  EXPECT_EQ(changes, 1);
  rt.advance(15s);
  EXPECT_FALSE(gate->isCapturing());
  EXPECT_FALSE(gate->listener());
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(ShortcutCaptureGate::durationText(15s), "15.0 seconds");
}

TEST_F(ShortcutCaptureGateTest, ActivityRenewsTheHold) {
  auto token = gate->acquire();
  for (int i = 0; i < 5; ++i) {
    rt.advance(10s);
    gate->noteActivity(token);
  }
  EXPECT_TRUE(gate->isCapturing());
  EXPECT_EQ(changes, 1);
  rt.advance(14s);
  EXPECT_TRUE(gate->isCapturing());
  rt.advance(1s);
  EXPECT_FALSE(gate->isCapturing());
  EXPECT_EQ(changes, 2);
}

TEST_F(ShortcutCaptureGateTest, StaleTokensAreIgnored) {
  auto first = gate->acquire();
  auto second = gate->acquire();
  EXPECT_EQ(changes, 2);
  gate->release(first);
  gate->noteActivity(first);
  EXPECT_EQ(gate->listener(), second);
  EXPECT_EQ(changes, 2);
  gate->release(second);
  EXPECT_EQ(changes, 3);
  gate->release(second);  // already open: no announcement
  EXPECT_EQ(changes, 3);
  rt.advance(20s);
}

TEST_F(ShortcutCaptureGateTest, DeadlineAndActiveApplication) {
  gate->acquire();
  rt.advance(15s - 1ns);
  EXPECT_TRUE(gate->isCapturing());
  active = false;
  EXPECT_FALSE(gate->isCapturing());
  gate->handleResignActive();
  EXPECT_FALSE(gate->listener());
  EXPECT_EQ(changes, 2);
  rt.advance(1s);
  EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace zorel
