#include "hotkeys/FocusWaiter.h"

#include "platform/frontapp/FakeFrontApplication.h"
#include "runtime/TestRuntime.h"

#include <gtest/gtest.h>

namespace zorel {
namespace {

using namespace std::chrono_literals;

class FocusWaiterTest : public ::testing::Test {
 protected:
  FocusWaiterTest() : front(std::make_shared<platform::FakeFrontApplication>(1)), waiter({}, front) {}
  runtime::TaskHandle<bool> start(std::optional<std::string> name = "Editor") {
    auto h = runtime::spawnOnMain([this, name]() -> runtime::Task<bool> { co_return co_await waiter.waitForActivation(42, name); });
    rt.runUntilIdle();
    return h;
  }
  std::string lastLine() const { return waiter.logLines().back(); }

  runtime::TestRuntime rt;
  std::shared_ptr<platform::FakeFrontApplication> front;
  FocusWaiter waiter;
};

TEST_F(FocusWaiterTest, AlreadyInFrontAnswersAtOnce) {
  front->setFrontmost(42);
  auto h = start(std::nullopt);
  ASSERT_TRUE(h.isDone());
  EXPECT_TRUE(h.get());
  EXPECT_EQ(lastLine(), "Focus already on PID 42 - no wait needed");
}

TEST_F(FocusWaiterTest, FoundAfterTheMinimumWait) {
  auto h = start();
  front->setFrontmost(42);
  rt.advance(10ms);
  ASSERT_TRUE(h.isDone());
  EXPECT_TRUE(h.get());
  EXPECT_EQ(lastLine(), "Focus restored to Editor in 10.0ms");
}

TEST_F(FocusWaiterTest, ActivationNoticeWinsTheRace) {
  auto h = start();
  rt.advance(10ms);
  rt.advance(90ms);
  EXPECT_FALSE(h.isDone());
  front->setFrontmost(7);  // another process first: ignored
  rt.runUntilIdle();
  EXPECT_FALSE(h.isDone());
  front->setFrontmost(42);
  rt.runUntilIdle();
  ASSERT_TRUE(h.isDone());
  EXPECT_TRUE(h.get());
  EXPECT_EQ(lastLine(), "Focus restored to Editor in 100.0ms");
}

TEST_F(FocusWaiterTest, TimesOutAfterMaxWait) {
  auto h = start();
  rt.advance(215ms);
  EXPECT_FALSE(h.isDone());
  rt.advance(10ms);
  ASSERT_TRUE(h.isDone());
  EXPECT_FALSE(h.get());
  EXPECT_EQ(lastLine().rfind("Focus wait timed out after 22", 0), 0u) << lastLine();
  EXPECT_EQ(lastLine().substr(lastLine().size() - 15), "ms - proceeding");
}

TEST_F(FocusWaiterTest, CancellationEndsTheWaitWithFalse) {
  auto h = start();
  rt.advance(50ms);
  h.cancel();
  rt.runUntilIdle();
  rt.advance(1ms);
  ASSERT_TRUE(h.isDone());
  EXPECT_FALSE(h.get());
}

TEST_F(FocusWaiterTest, UnknownFrontApplicationAnswersAtOnce) {
  FocusWaiter blind({}, front, [] { return false; });
  auto h = runtime::spawnOnMain([&]() -> runtime::Task<bool> { co_return co_await blind.waitForActivation(42, "X"); });
  rt.runUntilIdle();
  ASSERT_TRUE(h.isDone());
  EXPECT_FALSE(h.get());
}

}  // namespace
}  // namespace zorel
