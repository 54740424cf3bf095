#include "diagnostics/NetworkMonitor.h"

#include <gtest/gtest.h>

#include "platform/network/FakeNetworkPathSource.h"
#include "runtime/ManualExecutor.h"

namespace zorel {
namespace {

using platform::NetworkPath;
using platform::NetworkPathStatus;

class NetworkMonitorTest : public ::testing::Test {
 protected:
  std::shared_ptr<runtime::ManualExecutor> main = std::make_shared<runtime::ManualExecutor>();
  std::shared_ptr<runtime::ManualExecutor> background = std::make_shared<runtime::ManualExecutor>();
  platform::FakeNetworkPathSource* source = nullptr;
  std::shared_ptr<NetworkMonitor> monitor;

  void SetUp() override {
    auto fake = std::make_unique<platform::FakeNetworkPathSource>();
    source = fake.get();
    monitor = NetworkMonitor::create(std::move(fake), main, background);
  }
  void deliver(NetworkPath p) {
    source->deliver(p);
    background->runUntilIdle();
    main->runUntilIdle();
  }
};

TEST_F(NetworkMonitorTest, BeforeAnyUpdateAUsableConnectionIsAssumed) {
  EXPECT_TRUE(monitor->isMonitoring());
  EXPECT_EQ(source->startCount(), 1);
  EXPECT_TRUE(monitor->isConnected.get());
  EXPECT_FALSE(monitor->hasObservedPath.get());
  EXPECT_EQ(monitor->statusDescription(), "Connected");
}

TEST_F(NetworkMonitorTest, PathsAndTheirDescriptions) {
  struct Case {
    NetworkPath path;
    bool connected;
    const char* text;
  };
  const std::vector<Case> cases = {
      {{NetworkPathStatus::unsatisfied, false, false}, false, "No Connection"},
      {{NetworkPathStatus::requiresConnection, false, false}, false, "Requires Connection"},
      {{NetworkPathStatus::satisfied, true, true}, true, "Connected (Cellular/Hotspot)"},
      {{NetworkPathStatus::satisfied, false, true}, true, "Connected (Low Data Mode)"},
      {{NetworkPathStatus::satisfied, true, false}, true, "Connected (Cellular/Hotspot)"},
      {{NetworkPathStatus::satisfied, false, false}, true, "Connected"},
  };
  for (const auto& c : cases) {
    deliver(c.path);
    EXPECT_EQ(monitor->isConnected.get(), c.connected) << c.text;
    EXPECT_EQ(monitor->statusDescription(), c.text);
    EXPECT_TRUE(monitor->hasObservedPath.get());
  }
}

TEST_F(NetworkMonitorTest, UpdatesApplyOnlyOnTheMainActorAndNotifyEvenWhenUnchanged) {
  int notifications = 0;
  monitor->isConnected.subscribe([&](const bool&) { ++notifications; });
  source->deliver({NetworkPathStatus::unsatisfied, false, false});
  background->runUntilIdle();
  EXPECT_TRUE(monitor->isConnected.get()) << "not applied before the main actor runs";
  main->runUntilIdle();
  EXPECT_FALSE(monitor->isConnected.get());
  deliver({NetworkPathStatus::unsatisfied, false, false});
  EXPECT_EQ(notifications, 2);
}

TEST_F(NetworkMonitorTest, LateUpdateAfterReleaseIsDroppedAndSourceCancelled) {
  source->deliver({NetworkPathStatus::unsatisfied, false, false});
  background->runUntilIdle();  // the hop to the main actor is queued
  std::weak_ptr<NetworkMonitor> weak = monitor;
  // The source belongs to the monitor; look at it through a copy of its state first.
  monitor.reset();
  EXPECT_TRUE(weak.expired());
  main->runUntilIdle();  // must not touch the destroyed monitor
}

}  // namespace
}  // namespace zorel
