#include "runtime/ProgressThrottler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

using namespace zorel;
using namespace std::chrono_literals;

namespace {
struct FakeWallClock {
  std::chrono::system_clock::time_point now = std::chrono::system_clock::time_point() + 1000h;
  ProgressThrottler::WallClock fn() {
    return [this] { return now; };
  }
};
}  // namespace

TEST(ProgressThrottler, LetsThroughOnlyReportsThatAreLateAndLargeEnough) {
  FakeWallClock clock;
  ProgressThrottler t(clock.fn());
  struct Step {
    std::chrono::milliseconds after;  // since the previous step
    double value;
    bool passes;
  };
  const Step steps[] = {
      {0ms, 0.3, true},     // the first report always passes
      {100ms, 0.31, false}, // too soon
      {500ms, 0.31, false}, // 0.6 s later, but moved only 0.01
      {0ms, 0.33, true},    // 0.6 s later and moved 0.03
      {499ms, 0.5, false},  // large but too soon
      {1ms, 0.5, true},     // exactly half a second
      {600ms, 0.52, true},  // exactly the least change
  };
  for (const Step& s : steps) {
    clock.now += s.after;
    EXPECT_EQ(t.shouldEmit(s.value), s.passes) << s.value;
  }
}

TEST(ProgressThrottler, StartAndEndAlwaysPassAndNaNNeverDoes) {
  FakeWallClock clock;
  ProgressThrottler t(clock.fn());
  for (double v : {0.0, 0.0, 1.0, 1.0, 1.5, -0.2}) EXPECT_TRUE(t.shouldEmit(v)) << v;
  EXPECT_FALSE(t.shouldEmit(std::numeric_limits<double>::quiet_NaN()));
  // NaN left the state alone: the last report (-0.2 just now) still counts.
  EXPECT_FALSE(t.shouldEmit(0.5));
  clock.now += 500ms;
  EXPECT_TRUE(t.shouldEmit(0.5));
}

TEST(ProgressThrottler, MeasuresOnTheWallClockEvenWhenItGoesBack) {
  FakeWallClock clock;
  ProgressThrottler t(clock.fn());
  EXPECT_TRUE(t.shouldEmit(0.2));
  clock.now -= 10s;  // the user set the clock back: negative elapsed holds reports back
  EXPECT_FALSE(t.shouldEmit(0.5));
  EXPECT_TRUE(t.shouldEmit(1.0));
}
