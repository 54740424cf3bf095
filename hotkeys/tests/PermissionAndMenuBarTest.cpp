#include "hotkeys/MenuBarManager.h"
#include "hotkeys/PermissionHealthMonitor.h"
#include "settings/tests/SettingsTestFixture.h"

#include <gtest/gtest.h>

namespace zorel::testing {
namespace {

using NK = OverlayNotice::Kind;
using M = MicrophoneStatus;

TEST(PermissionHealthMonitor, ReportsOnlyLossesAfterOnboarding) {
  std::vector<NK> notices;
  bool onboarded = true;
  PermissionHealthMonitor monitor([&](NK k) { notices.push_back(k); }, [&] { return onboarded; });
  monitor.accessibilityValue(false);  // missing at start: not reported
  monitor.accessibilityValue(true);
  monitor.accessibilityValue(true);
  monitor.accessibilityValue(false);
  monitor.accessibilityValue(true);
  monitor.accessibilityValue(false);
  monitor.microphoneValue(M::notDetermined);
  monitor.microphoneValue(M::denied);  // not determined to denied: no notice
  monitor.microphoneValue(M::authorized);
  monitor.microphoneValue(M::restricted);
  EXPECT_EQ(notices, (std::vector<NK>{NK::accessibilityOff, NK::accessibilityOff, NK::microphoneOff}));
  EXPECT_EQ(monitor.logLines().back(), "Permission lost: microphoneOff");
  onboarded = false;
  monitor.microphoneValue(M::authorized);
  monitor.microphoneValue(M::denied);
  EXPECT_EQ(notices.size(), 3u);
}

class FakeWaitSource : public StreamingWaitStateSource {
 public:
  std::function<void()> subscribe(std::function<void(std::optional<StreamingDebugWaitState>)> h) override {
    ++subscriptions;
    handler = std::move(h);
    handler(current);
    return [this] { handler = nullptr; };
  }
  void set(std::optional<StreamingDebugWaitState> v) {
    current = v;
    if (handler) handler(v);
  }
  std::function<void(std::optional<StreamingDebugWaitState>)> handler;
  std::optional<StreamingDebugWaitState> current;
  int subscriptions = 0;
};

class MenuBarManagerTest : public SettingsFixture {};

TEST_F(MenuBarManagerTest, MirrorsTheSettingAndTheWaitState) {
  auto& store = makeStore();
  defaults_.set(SettingsStore::Key::enableAIProcessing, "yes");  // not a Boolean
  auto menu = MenuBarManager::create(store);
  EXPECT_FALSE(menu->aiProcessingEnabled());
  std::vector<std::optional<StreamingDebugWaitState>> seen;
  menu->addObserver([&] { seen.push_back(menu->debugStreamingWaitState()); });
  auto source = std::make_shared<FakeWaitSource>();
  menu->configure(source);
  defaults_.set(SettingsStore::Key::enableAIProcessing, true);
  menu->configure(source);
  EXPECT_EQ(source->subscriptions, 1);
  EXPECT_TRUE(menu->aiProcessingEnabled());
  const StreamingDebugWaitState wait{StreamingDebugWaitState::Phase::finalizingLiveTranscript, "silence", {}};
  source->set(wait);
  source->set(wait);  // the same value twice is published once
  source->set(std::nullopt);
  settle();
  seen.erase(std::remove_if(seen.begin(), seen.end(), [](const auto& v) { return !v; }), seen.end());
  EXPECT_EQ(seen, (std::vector<std::optional<StreamingDebugWaitState>>{wait}));
  EXPECT_EQ(menu->debugStreamingWaitState(), std::nullopt);
}

}  // namespace
}  // namespace zorel::testing
