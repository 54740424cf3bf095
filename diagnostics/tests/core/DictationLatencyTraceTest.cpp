#include "diagnostics/DictationLatencyTrace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/log/RecordingLogSink.h"
#include "runtime/ManualExecutor.h"
#include "runtime/TaskLocal.h"
#include "runtime/TestRuntime.h"
#include "runtime/Task.h"

namespace zorel {
namespace {

using Trace = DictationLatencyTrace;
using Mark = Trace::Mark;
using KeySource = Trace::KeySource;

class LatencyTraceTest : public ::testing::Test {
 protected:
  double now = 1000.0;
  std::shared_ptr<platform::RecordingLogSink> log = std::make_shared<platform::RecordingLogSink>();
  platform::ScopedProcessLogSink scope{log};
  Trace trace{[this] { return now; }, false};

  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const auto& r : log->records("com.tolqa.zorel2", "DictationLatency")) out.push_back(r.message);
    return out;
  }
};

TEST_F(LatencyTraceTest, IdsStartAtOneAndGrowAlsoForDiscardedTraces) {
  EXPECT_EQ(trace.beginTrace(), 1u);
  EXPECT_EQ(trace.beginTrace(), 2u);  // the first is dropped silently
  EXPECT_EQ(trace.markPipelineStart(), 2u);
  EXPECT_EQ(trace.beginTrace(), 3u);
  EXPECT_EQ(lines().size(), 1u) << "only the started trace was logged";
  EXPECT_EQ(trace.lastSummary().get()->outcome, "superseded");
}

TEST_F(LatencyTraceTest, FullDictationRowsAndLogLine) {
  trace.setPendingStopKey(Trace::PendingStopKey{999.9, KeySource::release});
  const auto id = trace.beginTrace();  // keyUp = 999.9
  const std::vector<std::pair<Mark, double>> marks = {
      {Mark::hotTailStart, 1000.000}, {Mark::hotTailEnd, 1000.010},   {Mark::captureStopped, 1000.050},
      {Mark::audioReady, 1000.060},   {Mark::contextStart, 1000.061}, {Mark::inferenceStart, 1000.070},
      {Mark::boostStart, 1000.200},   {Mark::boostEnd, 1000.2104},    {Mark::inferenceEnd, 1000.3},
      {Mark::contextResolved, 1000.35}, {Mark::asrReturned, 1000.31}, {Mark::processingEnd, 1000.4},
      {Mark::deliveryStart, 1000.41}, {Mark::insertStart, 1000.42},   {Mark::vDown, 1000.5},
  };
  now = 1000.02;
  EXPECT_EQ(trace.markPipelineStart(), id);
  for (const auto& [m, t] : marks) trace.mark(m, id, t);
  trace.setClipSeconds(id, 3.2);
  trace.setPipeline(id, Trace::Pipeline::streaming);
  now = 1000.6;
  const auto summary = trace.finish(id, "delivered", true);
  ASSERT_TRUE(summary);

  const std::vector<Trace::Summary::Row> expected = {
      {"release_to_vdown_ms", 600}, {"hot_tail_ms", 10},      {"release_to_stop_ms", 150},
      {"stop_to_audio_ms", 10},     {"context_wait_ms", 289}, {"context_late_ms", 50},
      {"inference_ms", 230},        {"boost_ms", 10},         {"asr_total_ms", 290},
      {"processing_ms", 90},        {"delivery_prep_ms", 10}, {"format_ms", 10},
      {"insert_to_vdown_ms", 80},   {"total_ms", 700},        {"main_blocked_ms", std::nullopt},
      {"main_max_stall_ms", std::nullopt},
  };
  EXPECT_EQ(summary->rows, expected);
  EXPECT_EQ(summary->clipMs, 3200);
  EXPECT_EQ(summary->milliseconds("release_to_vdown_ms"), 600);
  EXPECT_EQ(summary->milliseconds("main_blocked_ms"), std::nullopt);
  EXPECT_EQ(summary->milliseconds("no_such_row"), std::nullopt);
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_EQ(lines()[0],
            "trace id=1 release_to_vdown_ms=600 hot_tail_ms=10 release_to_stop_ms=150 stop_to_audio_ms=10 "
            "context_wait_ms=289 context_late_ms=50 inference_ms=230 boost_ms=10 asr_total_ms=290 processing_ms=90 "
            "delivery_prep_ms=10 format_ms=10 insert_to_vdown_ms=80 total_ms=700 main_blocked_ms=- "
            "main_max_stall_ms=- clip_ms=3200 uses_ai=true pipeline=streaming key=release outcome=delivered");
  EXPECT_EQ(trace.lastSummary().get(), summary);
}

TEST_F(LatencyTraceTest, PendingStopKeyFreshness) {
  struct Case {
    double timestamp;
    KeySource expectedSource;
    double expectedKeyUp;
  };
  const std::vector<Case> cases = {
      {999.5, KeySource::press, 999.5},      // fresh
      {980.0, KeySource::none, 1000.0},      // 20 s old
      {0.0, KeySource::none, 1000.0},        // no timestamp
      {1000.0005, KeySource::press, 1000.0}, // 0.5 ms in the future: accepted, clamped to now
      {1000.01, KeySource::none, 1000.0},    // too far in the future
  };
  for (const auto& c : cases) {
    Trace t([this] { return now; }, false);
    t.setPendingStopKey(Trace::PendingStopKey{c.timestamp, KeySource::press});
    const auto id = t.beginTrace();
    EXPECT_FALSE(t.pendingStopKey().has_value()) << "always consumed";
    t.mark(Mark::vDown, id, 1001.0);
    const auto s = t.finish(id, "x", std::nullopt);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->keySource, c.expectedSource) << c.timestamp;
    EXPECT_EQ(s->milliseconds("release_to_vdown_ms"), std::llround((1001.0 - c.expectedKeyUp) * 1000)) << c.timestamp;
  }
}

TEST_F(LatencyTraceTest, FirstMarkWinsAndStaleIdsChangeNothing) {
  const auto id = trace.markPipelineStart();
  trace.mark(Mark::asrReturned, id, 1000.1);
  trace.mark(Mark::asrReturned, id, 1000.9);
  trace.mark(Mark::processingEnd, id + 7, 1000.2);
  trace.mark(Mark::processingEnd, std::nullopt, 1000.2);
  EXPECT_FALSE(trace.finish(id + 7, "x", false).has_value());
  const auto s = trace.finish(id, "ok", false);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->milliseconds("asr_total_ms"), 100);
  EXPECT_EQ(s->milliseconds("processing_ms"), std::nullopt);
  EXPECT_FALSE(trace.finish(id, "again", false).has_value()) << "finished traces are gone";
}

TEST_F(LatencyTraceTest, SupersededStartedTraceLogsWithDashForUsesAI) {
  trace.markPipelineStart();
  trace.beginTrace();
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_NE(lines()[0].find(" uses_ai=- pipeline=batch key=none outcome=superseded"), std::string::npos) << lines()[0];
}

TEST_F(LatencyTraceTest, PipelineStartJoinsARecentTraceOnlyOnceAndWithinThirtySeconds) {
  const auto begun = trace.beginTrace();
  now += 31;
  const auto late = trace.markPipelineStart();
  EXPECT_NE(late, begun);
  const auto again = trace.markPipelineStart();  // already started: a new trace
  EXPECT_NE(again, late);
  now += 0.5;
  const auto s = trace.finish(again, "ok", std::nullopt);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->keySource, KeySource::none);
  EXPECT_EQ(s->milliseconds("total_ms"), 500) << "keyUp is the new trace's begin time";
}

TEST_F(LatencyTraceTest, ContextLateAndOutOfOrderMarks) {
  struct Case {
    std::optional<double> contextResolved;
    std::optional<double> inferenceEnd;
    std::optional<std::int64_t> late;
  };
  const std::vector<Case> cases = {
      {1000.1, 1000.3, 0},
      {1000.5, 1000.3, 200},
      {std::nullopt, 1000.3, std::nullopt},
      {1000.5, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    Trace t([this] { return now; }, false);
    const auto id = t.markPipelineStart();
    if (c.contextResolved) t.mark(Mark::contextResolved, id, *c.contextResolved);
    if (c.inferenceEnd) t.mark(Mark::inferenceEnd, id, *c.inferenceEnd);
    t.mark(Mark::inferenceStart, id, 1000.4);  // after inferenceEnd: negative
    const auto s = t.finish(id, "x", std::nullopt);
    EXPECT_EQ(s->milliseconds("context_late_ms"), c.late);
    if (c.inferenceEnd) {
      EXPECT_EQ(s->milliseconds("inference_ms"), -100);
    }
  }
}

TEST_F(LatencyTraceTest, UnrepresentableDurationsAreEmpty) {
  const auto id = trace.markPipelineStart();
  trace.mark(Mark::asrReturned, id, 1000.0 + 3e6);  // 3e9 ms: beyond 32 bits
  trace.mark(Mark::processingEnd, id, std::numeric_limits<double>::infinity());
  trace.setClipSeconds(id, -1);
  trace.setClipSeconds(id, std::numeric_limits<double>::quiet_NaN());
  const auto s = trace.finish(id, "x", std::nullopt);
  EXPECT_EQ(s->milliseconds("asr_total_ms"), std::nullopt);
  EXPECT_EQ(s->milliseconds("processing_ms"), std::nullopt);
  EXPECT_EQ(s->clipMs, std::nullopt);
}

TEST_F(LatencyTraceTest, OnlyKeyUpAndEndGiveOnlyTotal) {
  const auto id = trace.beginTrace();
  now += 0.25;
  const auto s = trace.finish(id, "cancelled", std::nullopt);
  ASSERT_TRUE(s);
  for (const auto& row : s->rows) {
    if (row.name == "total_ms") {
      EXPECT_EQ(row.ms, 250);
    } else {
      EXPECT_FALSE(row.ms.has_value()) << row.name;
    }
  }
}

TEST_F(LatencyTraceTest, RecordingServiceSeesOnlyStartedTraces) {
  trace.beginTrace();
  EXPECT_FALSE(trace.currentStartedTraceID().has_value());
  const auto id = trace.markPipelineStart();
  EXPECT_EQ(trace.currentStartedTraceID(), id);
  trace.setPipeline(id + 1, Trace::Pipeline::streaming);  // another trace: ignored
  EXPECT_EQ(trace.finish(id, "x", std::nullopt)->pipeline, Trace::Pipeline::batch);
}

TEST(LatencyTraceMonitoring, StallFiguresCoverBeginToPasteAndMonitorStopsAtVDown) {
  auto main = std::make_shared<runtime::ManualExecutor>();
  auto queue = std::make_shared<runtime::ManualExecutor>();
  auto timers = std::make_shared<runtime::ManualTimerService>();
  std::shared_ptr<MainThreadStallMonitor> monitor;
  double now = 10;
  Trace trace([&] { return now; }, true, [&] {
    monitor = MainThreadStallMonitor::create(main, queue, timers);
    return monitor;
  });
  const auto id = trace.markPipelineStart();
  ASSERT_TRUE(monitor);
  timers->advance(std::chrono::milliseconds(0));
  queue->runUntilIdle();  // first ping sent
  timers->advance(std::chrono::milliseconds(30));  // main thread busy for 30 ms
  trace.mark(Mark::vDown, id, 10.5);
  EXPECT_EQ(timers->pendingCount(), 0u) << "the paste stopped the monitor";
  main->runUntilIdle();
  const auto s = trace.finish(id, "ok", false);
  EXPECT_EQ(s->milliseconds("main_max_stall_ms"), 30);
  EXPECT_EQ(s->milliseconds("main_blocked_ms"), 28);
  queue->runUntilIdle();  // a tick fired before the paste: it finds the monitor stopped
  EXPECT_EQ(main->pending(), 0u);
}

TEST(LatencyTraceMonitoring, DiscardedTraceStopsItsMonitor) {
  auto main = std::make_shared<runtime::ManualExecutor>();
  auto queue = std::make_shared<runtime::ManualExecutor>();
  auto timers = std::make_shared<runtime::ManualTimerService>();
  Trace trace([] { return 1.0; }, true, [&] { return MainThreadStallMonitor::create(main, queue, timers); });
  trace.beginTrace();
  EXPECT_EQ(timers->pendingCount(), 1u);
  trace.beginTrace();  // drops the first, stopping its monitor; starts another
  EXPECT_EQ(timers->pendingCount(), 1u);
}

TEST(LatencyTraceShared, TestRunsDoNotMonitorTheMainThread) {
  const char* saved = std::getenv("XCTestConfigurationFilePath");
  const std::string savedValue = saved ? saved : "";
  ::setenv("XCTestConfigurationFilePath", "zorel-tests", 1);
  EXPECT_FALSE(Trace::monitorsMainThreadInThisEnvironment());
  ::unsetenv("XCTestConfigurationFilePath");
  EXPECT_TRUE(Trace::monitorsMainThreadInThisEnvironment());
  if (saved) ::setenv("XCTestConfigurationFilePath", savedValue.c_str(), 1);
}

TEST(LatencyTraceActiveId, TaskLocalIsBoundOnlyInsideTheDeliveryStep) {
  runtime::TestRuntime rt;
  EXPECT_EQ(Trace::activeTraceID.get(), std::nullopt);
  const auto seen = rt.run([]() -> runtime::Task<std::optional<std::uint64_t>> {
    auto bound = Trace::activeTraceID.bind(42);
    co_return Trace::activeTraceID.get();
  });
  EXPECT_EQ(seen, std::optional<std::uint64_t>(42));
  EXPECT_EQ(Trace::activeTraceID.get(), std::nullopt);
}

}  // namespace
}  // namespace zorel
