#include "runtime/TaskLocal.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/TestRuntime.h"
#include "runtime/ThreadPool.h"

using namespace zorel::runtime;

namespace {
TaskLocal<std::string> traceId{"none"};
TaskLocal<int> depth{0};

Task<std::string> readTrace() { co_return traceId.get(); }
}  // namespace

TEST(TaskLocal, BindingsNestAndEndInReverseOrder) {
  TestRuntime rt;
  auto seen = rt.run([]() -> Task<std::vector<std::string>> {
    std::vector<std::string> out;
    out.push_back(traceId.get());
    {
      auto outer = traceId.bind("a");
      out.push_back(co_await readTrace());
      {
        auto inner = traceId.bind("b");
        auto other = depth.bind(2);
        out.push_back(co_await readTrace() + std::to_string(depth.get()));
      }
      out.push_back(co_await readTrace() + std::to_string(depth.get()));
    }
    out.push_back(traceId.get());
    co_return out;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"none", "a", "b2", "a0", "none"}));
}

TEST(TaskLocal, SpawnedTasksCopyTheBindingsDetachedOnesDoNot) {
  TestRuntime rt(/*manualBackground=*/true);
  auto seen = rt.run([]() -> Task<std::vector<std::string>> {
    auto bound = traceId.bind("trace-1");
    auto inherited = spawnBackground(readTrace);
    auto detached = spawnDetached(readTrace);
    // A later binding in the parent does not reach the already spawned task.
    auto rebound = traceId.bind("trace-2");
    std::vector<std::string> out;
    out.push_back(co_await inherited);
    out.push_back(co_await detached);
    co_return out;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"trace-1", "none"}));
}

TEST(TaskLocal, WithValueScopesOneAwaitAndSurvivesThreadHops) {
  auto pool = std::make_shared<ThreadPool>(3);
  TestRuntime rt;
  auto h = spawnOnMain([pool]() -> Task<std::string> {
    auto hop = [pool]() -> Task<std::string> {
      co_await switchTo(pool);
      co_return traceId.get();
    };
    std::string inside = co_await traceId.withValue("x", hop());
    co_return inside + "/" + traceId.get();
  });
  for (int i = 0; i < 2000 && !h.isDone(); ++i) {
    rt.runUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(h.isDone());
  EXPECT_EQ(h.get(), "x/none");
}
