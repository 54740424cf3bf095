#include "platform/notifications/NotificationCenter.h"

#include <gtest/gtest.h>

#include <deque>
#include <thread>

namespace zorel::platform {
namespace {

struct ManualMain {
  std::deque<std::function<void()>> queue;
  bool onMain = true;
  NotificationCenter center{[this](std::function<void()> job) { queue.push_back(std::move(job)); },
                            [this] { return onMain; }};
  int drain() {
    int n = 0;
    while (!queue.empty()) {
      auto job = std::move(queue.front());
      queue.pop_front();
      job();
      ++n;
    }
    return n;
  }
};

TEST(NotificationCenter, DeliversByNameAndObjectFilter) {
  ManualMain m;
  int a = 0, b = 0, any = 0;
  int senderA = 0, senderB = 0;
  std::string info;
  m.center.addObserver("X", &senderA, NotificationCenter::Delivery::posting, [&](const Notification& n) {
    ++a;
    EXPECT_EQ(n.object, &senderA);
  });
  m.center.addObserver("X", &senderB, NotificationCenter::Delivery::posting, [&](const Notification&) { ++b; });
  m.center.addObserver("X", nullptr, NotificationCenter::Delivery::posting, [&](const Notification& n) {
    ++any;
    if (auto it = n.userInfo.find("key"); it != n.userInfo.end())
      info = std::any_cast<std::string>(it->second);
  });
  m.center.post("X", &senderA, {{"key", std::string("v")}});
  m.center.post("X", nullptr);
  m.center.post("Y", &senderA);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(any, 2);
  EXPECT_EQ(info, "v");
}

TEST(NotificationCenter, RemovedObserverAndDroppedTokenHearNothing) {
  ManualMain m;
  int calls = 0;
  auto id = m.center.addObserver("X", nullptr, NotificationCenter::Delivery::posting,
                                 [&](const Notification&) { ++calls; });
  {
    auto token = m.center.observe("X", nullptr, NotificationCenter::Delivery::posting,
                                  [&](const Notification&) { calls += 10; });
    m.center.post("X");
  }
  m.center.removeObserver(id);
  m.center.post("X");
  EXPECT_EQ(calls, 11);
}

TEST(NotificationCenter, MainActorDeliveryFromAnotherThreadIsQueued) {
  ManualMain m;
  int calls = 0;
  m.center.addObserver("X", nullptr, NotificationCenter::Delivery::mainActor,
                       [&](const Notification&) { ++calls; });
  m.onMain = false;
  m.center.post("X");
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(m.drain(), 1);
  EXPECT_EQ(calls, 1);
  m.onMain = true;
  m.center.post("X");  // on the main thread: at once
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(m.drain(), 0);
}

TEST(NotificationCenter, RemovalBeforeAQueuedDeliveryCancelsIt) {
  ManualMain m;
  int calls = 0;
  auto id = m.center.addObserver("X", nullptr, NotificationCenter::Delivery::mainActor,
                                 [&](const Notification&) { ++calls; });
  m.onMain = false;
  m.center.post("X");
  m.center.removeObserver(id);
  m.drain();
  EXPECT_EQ(calls, 0);
}

TEST(NotificationCenter, ObserverMayRegisterAndPostWhileCalled) {
  ManualMain m;
  int inner = 0;
  std::vector<NotificationCenter::Token> tokens;
  m.center.addObserver("outer", nullptr, NotificationCenter::Delivery::posting, [&](const Notification&) {
    tokens.push_back(m.center.observe("inner", nullptr, NotificationCenter::Delivery::posting,
                                      [&](const Notification&) { ++inner; }));
    m.center.post("inner");
  });
  m.center.post("outer");
  EXPECT_EQ(inner, 1);
}

TEST(NotificationCenter, PostsFromManyThreadsAreAllDelivered) {
  ManualMain m;
  std::atomic<int> calls{0};
  m.center.addObserver("X", nullptr, NotificationCenter::Delivery::posting,
                       [&](const Notification&) { calls.fetch_add(1); });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 100; ++i) m.center.post("X");
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(calls.load(), 400);
}

}  // namespace
}  // namespace zorel::platform

#include "runtime/TestRuntime.h"

namespace zorel::platform {
namespace {

TEST(NotificationCenter, DefaultCenterDeliversThroughTheMainActor) {
  runtime::TestRuntime rt;
  int calls = 0;
  auto token = NotificationCenter::defaultCenter().observe(
      "DefaultCenterTest", nullptr, NotificationCenter::Delivery::mainActor,
      [&](const Notification&) { ++calls; });
  NotificationCenter::defaultCenter().post("DefaultCenterTest");  // test thread: not the main actor
  EXPECT_EQ(calls, 0);
  rt.runUntilIdle();
  EXPECT_EQ(calls, 1);
  rt.run([&]() -> runtime::Task<void> {  // posted from a main-actor job: delivered at once
    NotificationCenter::defaultCenter().post("DefaultCenterTest");
    EXPECT_EQ(calls, 2);
    co_return;
  });
}

}  // namespace
}  // namespace zorel::platform
