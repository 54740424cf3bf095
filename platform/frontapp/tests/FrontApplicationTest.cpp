#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/frontapp/FakeFrontApplication.h"
#include "platform/frontapp/FakeRunningApplications.h"

namespace zorel::platform {
namespace {

TEST(FakeFrontApplication, NotifiesSubscribersOnlyWhenTheFrontProcessChanges) {
  FakeFrontApplication front(10);
  std::vector<std::optional<ProcessId>> seen;
  auto subscription = front.subscribeActivations([&](std::optional<ProcessId> pid) { seen.push_back(pid); });
  front.setFrontmost(10);
  front.setFrontmost(20);
  front.setFrontmost(std::nullopt);
  front.setFrontmost(std::nullopt);
  EXPECT_EQ(seen, (std::vector<std::optional<ProcessId>>{20, std::nullopt}));
  EXPECT_EQ(front.frontmostProcess(), std::nullopt);
}

TEST(ActivationObservers, ADroppedSubscriptionIsNeverCalledAgain) {
  FakeFrontApplication front;
  int first = 0, second = 0;
  auto a = front.subscribeActivations([&](auto) { ++first; });
  {
    auto b = front.subscribeActivations([&](auto) { ++second; });
    front.setFrontmost(1);
  }
  front.setFrontmost(2);
  a.reset();
  EXPECT_FALSE(a.isActive());
  front.setFrontmost(3);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 1);
}

TEST(ActivationObservers, AHandlerMayDropItselfAndALaterHandlerOfTheSameRound) {
  FakeFrontApplication front;
  ActivationSubscription self, later;
  int selfCalls = 0, laterCalls = 0;
  self = front.subscribeActivations([&](auto) {
    ++selfCalls;
    self.reset();
    later.reset();
  });
  later = front.subscribeActivations([&](auto) { ++laterCalls; });
  front.setFrontmost(1);
  front.setFrontmost(2);
  EXPECT_EQ(selfCalls, 1);
  EXPECT_EQ(laterCalls, 0);
}

TEST(ActivationObservers, DroppingFromAnotherThreadWaitsForARunningCall) {
  FakeFrontApplication front;
  std::atomic<bool> inside{false}, release{false}, finished{false};
  auto subscription = front.subscribeActivations([&](auto) {
    inside = true;
    while (!release) std::this_thread::yield();
    finished = true;
  });
  std::thread notifier([&] { front.setFrontmost(7); });
  while (!inside) std::this_thread::yield();
  std::thread dropper([&] {
    subscription.reset();
    // The handler had ended before reset() returned.
    EXPECT_TRUE(finished.load());
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  release = true;
  notifier.join();
  dropper.join();
}

TEST(ActivationObservers, ASubscriptionOutlivingItsSourceIsHarmless) {
  ActivationSubscription subscription;
  {
    FakeFrontApplication front;
    subscription = front.subscribeActivations([](auto) {});
  }
  subscription.reset();
  EXPECT_FALSE(subscription.isActive());
}

TEST(FakeRunningApplications, AnEndedProcessIsGone) {
  FakeRunningApplications apps;
  apps.add(5, "org.example.Editor", "Editor");
  EXPECT_TRUE(apps.isAlive(5));
  EXPECT_EQ(apps.identity(5), "org.example.Editor");
  EXPECT_EQ(apps.name(5), "Editor");
  apps.end(5);
  EXPECT_FALSE(apps.isAlive(5));
  EXPECT_EQ(apps.application(5), std::nullopt);
  EXPECT_EQ(apps.identity(5), std::nullopt);
}

}  // namespace
}  // namespace zorel::platform
