#include "platform/accessibility/trust/AccessibilityManager.h"

#include <gtest/gtest.h>

#include "diagnostics/DebugLogger.h"
#include "diagnostics/RecordingErrorReportSink.h"
#include "platform/accessibility/FakeAccessibilityTrust.h"
#include "platform/workspace/RecordingWorkspace.h"
#include "runtime/ManualExecutor.h"
#include "runtime/TimerService.h"

namespace zorel {
namespace {

using namespace std::chrono_literals;

class AccessibilityManagerTest : public ::testing::Test {
 protected:
  std::shared_ptr<platform::FakeAccessibilityTrust> trust = std::make_shared<platform::FakeAccessibilityTrust>();
  std::shared_ptr<platform::RecordingWorkspace> workspace = std::make_shared<platform::RecordingWorkspace>();
  std::shared_ptr<runtime::ManualExecutor> main = std::make_shared<runtime::ManualExecutor>();
  std::shared_ptr<runtime::ManualTimerService> timers = std::make_shared<runtime::ManualTimerService>();
  std::shared_ptr<AccessibilityManager> manager;
  int publications = 0;

  void SetUp() override {
    manager = AccessibilityManager::create({trust, workspace, main, timers});
    manager->hasAccessibilityAccess().subscribe([this](const bool&) { ++publications; });
    main->runUntilIdle();
  }
  // Advances the clock, running the main actor after every timer.
  void advance(std::chrono::nanoseconds by) {
    const auto end = timers->now() + by;
    while (timers->fireNextDue(end)) main->runUntilIdle();
    timers->advance(end - timers->now());
    main->runUntilIdle();
  }
  int checksDuring(std::chrono::nanoseconds by) {
    const int before = trust->checks();
    advance(by);
    return trust->checks() - before;
  }
};

TEST_F(AccessibilityManagerTest, StartsUntrustedAndMonitorsEveryThirtySeconds) {
  EXPECT_FALSE(manager->hasAccessibilityAccess().get());
  EXPECT_EQ(manager->currentTimerPeriod(), std::chrono::nanoseconds(30s));
  EXPECT_EQ(checksDuring(29s), 0);
  EXPECT_EQ(checksDuring(1s), 1);
  EXPECT_EQ(checksDuring(60s), 2);
  EXPECT_EQ(publications, 0) << "unchanged trust publishes nothing";
}

TEST_F(AccessibilityManagerTest, ChangedTrustIsPublishedOnTheMainActor) {
  trust->setTrusted(true);
  manager->checkAccessibilityStatus();
  EXPECT_FALSE(manager->hasAccessibilityAccess().get()) << "published later, on the main queue";
  main->runUntilIdle();
  EXPECT_TRUE(manager->hasAccessibilityAccess().get());
  EXPECT_EQ(publications, 1);
  manager->checkAccessibilityStatus();
  main->runUntilIdle();
  EXPECT_EQ(publications, 1);
}

TEST_F(AccessibilityManagerTest, RequestWhileTrustedNeitherPromptsNorSchedules) {
  trust->setTrusted(true);
  const auto pending = timers->pendingCount();
  manager->requestAccessibilityPermission();
  EXPECT_EQ(trust->requests(), 0);
  EXPECT_EQ(timers->pendingCount(), pending);
}

TEST_F(AccessibilityManagerTest, RequestPromptsAndChecksOneSecondLaterEvenIfReleased) {
  trust->setRequestGrants(true);
  manager->requestAccessibilityPermission();
  EXPECT_EQ(trust->requests(), 1);
  std::weak_ptr<AccessibilityManager> weak = manager;
  manager.reset();
  EXPECT_FALSE(weak.expired()) << "the delayed check holds the manager";
  advance(999ms);
  EXPECT_EQ(publications, 0);
  advance(1ms);
  EXPECT_EQ(publications, 1) << "the check ran and published the granted trust";
  EXPECT_TRUE(weak.expired()) << "and then let the manager go";
}

TEST_F(AccessibilityManagerTest, OpeningSettingsPollsFastForThirtySecondsThenMonitorsAgain) {
  manager->openAccessibilitySettings();
  ASSERT_EQ(workspace->panes().size(), 1u);
  EXPECT_EQ(workspace->panes()[0], platform::SettingsPane::accessibility);
  EXPECT_EQ(manager->currentTimerPeriod(), std::chrono::nanoseconds(500ms));
  EXPECT_EQ(checksDuring(10s), 21);  // 20 fast ticks and the 1 s check
  advance(20s);
  EXPECT_EQ(manager->currentTimerPeriod(), std::chrono::nanoseconds(30s));
  EXPECT_EQ(checksDuring(29s), 0);
}

TEST_F(AccessibilityManagerTest, OpeningTwiceTenSecondsApartLeavesExactlyOneMonitor) {
  manager->openAccessibilitySettings();
  advance(10s);
  manager->openAccessibilitySettings();
  advance(20s);  // the first call's end: monitor again
  EXPECT_EQ(manager->currentTimerPeriod(), std::chrono::nanoseconds(30s));
  advance(10s);  // the second call's end replaces that monitor
  EXPECT_EQ(manager->currentTimerPeriod(), std::chrono::nanoseconds(30s));
  EXPECT_EQ(timers->pendingCount(), 1u);
  EXPECT_EQ(checksDuring(30s), 1);
}

TEST_F(AccessibilityManagerTest, SettingsThatCannotBeOpenedLogAnErrorAndDoNotPoll) {
  auto sink = std::make_shared<RecordingErrorReportSink>();
  ScopedErrorReportSink scope(sink);
  workspace->setSucceeds(false);
  const auto pending = timers->pendingCount();
  manager->openAccessibilitySettings();
  EXPECT_EQ(manager->currentTimerPeriod(), std::chrono::nanoseconds(30s));
  EXPECT_EQ(timers->pendingCount(), pending);
  AccessibilityManager::openKeyboardSettings(*workspace);
  ASSERT_EQ(sink->captures().size(), 2u);
  EXPECT_EQ(sink->captures()[0].text, "[AccessibilityManager] Failed to create Accessibility settings URL");
  EXPECT_EQ(sink->captures()[1].text, "[AccessibilityManager] Failed to create Keyboard settings URL");
  EXPECT_EQ(workspace->panes().back(), platform::SettingsPane::keyboard);
}

TEST_F(AccessibilityManagerTest, ActivationChecksNowAndHalfASecondLater) {
  manager->applicationDidBecomeActive();
  EXPECT_EQ(checksDuring(0s), 1);
  EXPECT_EQ(checksDuring(499ms), 0);
  EXPECT_EQ(checksDuring(1ms), 1);
}

TEST_F(AccessibilityManagerTest, ReleasedManagerStopsItsTimers) {
  manager->openAccessibilitySettings();
  manager->applicationDidBecomeActive();
  advance(2s);  // the strongly held 1 s check has run
  std::weak_ptr<AccessibilityManager> weak = manager;
  manager.reset();
  EXPECT_TRUE(weak.expired());
  const int before = trust->checks();
  advance(60s);
  EXPECT_EQ(trust->checks(), before);
}

}  // namespace
}  // namespace zorel
