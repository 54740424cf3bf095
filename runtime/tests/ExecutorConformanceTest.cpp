// Behaviour every Executor must have, run against each implementation in the
// runtime (the test executor included).
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/ManualExecutor.h"
#include "runtime/SerialExecutor.h"
#include "runtime/ThreadPool.h"

using namespace zorel::runtime;

namespace {

struct Subject {
  std::string name;
  std::function<std::shared_ptr<Executor>()> make;
  // Lets posted work run until `done` holds (pumps a manual executor, waits
  // for threaded ones).
  std::function<void(Executor&, const std::function<bool()>&)> runUntil;
};

void waitUntil(Executor&, const std::function<bool()>& done) {
  for (int i = 0; i < 10000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

void pumpUntil(Executor& ex, const std::function<bool()>& done) {
  auto& manual = static_cast<ManualExecutor&>(ex);
  while (!done() && manual.runOne()) {
  }
}

class ExecutorConformance : public ::testing::TestWithParam<Subject> {};

}  // namespace

TEST_P(ExecutorConformance, RunsEveryJobOnceNeverInlineAndMarksItselfCurrent) {
  auto ex = GetParam().make();
  constexpr int kThreads = 3;
  constexpr int kJobs = 300;
  std::vector<std::atomic<int>> runs(kThreads * kJobs);
  std::atomic<int> notCurrent{0};
  std::atomic<int> total{0};
  std::atomic<int> inline_{0};
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&, t] {
      for (int i = 0; i < kJobs; ++i) {
        thread_local bool insidePost = false;
        insidePost = true;
        ex->post([&, t, i] {
          if (insidePost) ++inline_;
          if (!ex->isCurrent() || currentExecutor() != ex) ++notCurrent;
          ++runs[t * kJobs + i];
          ++total;
        });
        insidePost = false;
      }
    });
  }
  for (auto& p : posters) p.join();
  GetParam().runUntil(*ex, [&] { return total.load() == kThreads * kJobs; });
  ASSERT_EQ(total.load(), kThreads * kJobs);
  for (auto& r : runs) EXPECT_EQ(r.load(), 1);
  EXPECT_EQ(notCurrent.load(), 0);
  EXPECT_EQ(inline_.load(), 0);
  EXPECT_FALSE(ex->isCurrent());
}

TEST_P(ExecutorConformance, JobsPostedByARunningJobAlsoRun) {
  auto ex = GetParam().make();
  std::atomic<int> depth{0};
  std::function<void()> step = [&] {
    if (++depth < 50) ex->post(step);
  };
  ex->post(step);
  GetParam().runUntil(*ex, [&] { return depth.load() == 50; });
  EXPECT_EQ(depth.load(), 50);
}

INSTANTIATE_TEST_SUITE_P(
    Runtime, ExecutorConformance,
    ::testing::Values(
        Subject{"ThreadPool", [] { return std::make_shared<ThreadPool>(3); }, waitUntil},
        Subject{"SerialExecutor",
                [] { return std::make_shared<SerialExecutor>(std::make_shared<ThreadPool>(3)); }, waitUntil},
        Subject{"ManualExecutor", [] { return std::make_shared<ManualExecutor>(); }, pumpUntil}),
    [](const ::testing::TestParamInfo<Subject>& info) { return info.param.name; });
