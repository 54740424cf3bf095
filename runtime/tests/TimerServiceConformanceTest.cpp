// Behaviour every TimerService must have, run against the real timer thread
// and the fake clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/TimerService.h"

#include <time.h>

using namespace zorel::runtime;
using namespace std::chrono_literals;

namespace {

struct Subject {
  std::string name;
  std::function<std::shared_ptr<TimerService>()> make;
  // Lets `span` of timer time pass, then until `done` holds.
  std::function<void(TimerService&, std::chrono::nanoseconds span, const std::function<bool()>& done)> pass;
};

void passReal(TimerService&, std::chrono::nanoseconds span, const std::function<bool()>& done) {
  std::this_thread::sleep_for(span);
  for (int i = 0; i < 5000 && !done(); ++i) std::this_thread::sleep_for(1ms);
}

void passFake(TimerService& timers, std::chrono::nanoseconds span, const std::function<bool()>&) {
  static_cast<ManualTimerService&>(timers).advance(span);
}

class TimerServiceConformance : public ::testing::TestWithParam<Subject> {};

}  // namespace

TEST_P(TimerServiceConformance, FiresInDeadlineOrderAndNeverRunsCancelledTimers) {
  auto timers = GetParam().make();
  std::mutex m;
  std::vector<int> fired;
  auto record = [&](int v) {
    return [&, v] {
      std::lock_guard lock(m);
      fired.push_back(v);
    };
  };
  const auto before = timers->now();
  timers->schedule(6ms, record(3));
  timers->schedule(1ms, record(1));
  auto cancelled = timers->schedule(3ms, record(99));
  timers->schedule(4ms, record(2));
  auto far = timers->schedule(std::chrono::nanoseconds::max(), record(100));
  EXPECT_TRUE(timers->cancel(cancelled));
  EXPECT_FALSE(timers->cancel(cancelled));
  GetParam().pass(*timers, 10ms, [&] {
    std::lock_guard lock(m);
    return fired.size() >= 3;
  });
  {
    std::lock_guard lock(m);
    EXPECT_EQ(fired, (std::vector<int>{1, 2, 3}));
  }
  EXPECT_GE(timers->now() - before, 10ms);
  EXPECT_TRUE(timers->cancel(far));  // an enormous delay is pending, not overflowed
}

TEST_P(TimerServiceConformance, AFiredTimerCannotBeCancelled) {
  auto timers = GetParam().make();
  std::atomic<bool> ran{false};
  auto id = timers->schedule(1ms, [&] { ran = true; });
  GetParam().pass(*timers, 2ms, [&] { return ran.load(); });
  EXPECT_TRUE(ran.load());
  EXPECT_FALSE(timers->cancel(id));
}

INSTANTIATE_TEST_SUITE_P(
    Runtime, TimerServiceConformance,
    ::testing::Values(Subject{"ThreadTimerService", [] { return std::make_shared<ThreadTimerService>(); }, passReal},
                      Subject{"BootClockTimerService", [] { return std::make_shared<BootClockTimerService>(); },
                              passReal},
                      Subject{"ManualTimerService", [] { return std::make_shared<ManualTimerService>(); }, passFake}),
    [](const ::testing::TestParamInfo<Subject>& info) { return info.param.name; });

TEST(BootClockTimerService, ReadsTheBootClock) {
  // The boot clock runs ahead of the monotonic one by the time spent in suspend.
  auto read = [] {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return Clock::time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
  };
  BootClockTimerService timers;
  const auto before = read();
  const auto now = timers.now();
  const auto after = read();
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
}
