#include "platform/mainactor/QtMainActorExecutor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "runtime/Runtime.h"
#include "runtime/Sleep.h"
#include "runtime/Task.h"

using namespace zorel;
using namespace zorel::runtime;

namespace {

// Spins the Qt event loop until `done` holds or a generous limit passes (the
// limit only turns a hang into a failure; nothing is timed).
template <class Pred>
bool pumpUntil(Pred done) {
  QDeadlineTimer limit(10000);
  while (!done() && !limit.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return done();
}

class QtMainActorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    executor_ = platform::installQtMainActor();
  }
  void TearDown() override {
    QCoreApplication::processEvents();
    installMainExecutor(nullptr);
  }
  std::shared_ptr<platform::QtMainActorExecutor> executor_;
};

}  // namespace

TEST_F(QtMainActorTest, JobsPostedFromOtherThreadsRunOnTheMainThreadInPerThreadOrder) {
  QThread* mainThread = QCoreApplication::instance()->thread();
  constexpr int kThreads = 3;
  constexpr int kJobs = 200;
  std::vector<std::vector<int>> seen(kThreads);  // touched on the main thread only
  std::atomic<int> wrongThread{0};
  std::atomic<int> ran{0};
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&, t] {
      for (int i = 0; i < kJobs; ++i) {
        executor_->post([&, t, i] {
          if (QThread::currentThread() != mainThread || !isOnMainActor()) ++wrongThread;
          seen[t].push_back(i);
          ++ran;
        });
      }
    });
  }
  for (auto& p : posters) p.join();
  ASSERT_TRUE(pumpUntil([&] { return ran == kThreads * kJobs; }));
  EXPECT_EQ(wrongThread.load(), 0);
  for (const auto& s : seen) {
    ASSERT_EQ(s.size(), static_cast<size_t>(kJobs));
    for (int i = 0; i < kJobs; ++i) EXPECT_EQ(s[i], i);
  }
}

TEST_F(QtMainActorTest, BackgroundTaskHopsToTheMainActorAndSleepsThere) {
  QThread* mainThread = QCoreApplication::instance()->thread();
  auto h = spawnBackground([mainThread]() -> Task<bool> {
    const bool startedOffMain = QThread::currentThread() != mainThread;
    co_await onMainActor();
    const bool onMain = QThread::currentThread() == mainThread;
    co_await sleepFor(std::chrono::milliseconds(2));
    co_return startedOffMain && onMain && QThread::currentThread() == mainThread;
  });
  ASSERT_TRUE(pumpUntil([&] { return h.isDone(); }));
  EXPECT_TRUE(h.get());
}

TEST(QtMainActor, RefusesToBeCreatedOffTheMainThread) {
  std::atomic<int> outcome{0};
  std::thread([&] {
    try {
      platform::QtMainActorExecutor ex;
      outcome = 1;
    } catch (const std::logic_error&) {
      outcome = 2;
    }
  }).join();
  EXPECT_EQ(outcome.load(), 2);
}

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
