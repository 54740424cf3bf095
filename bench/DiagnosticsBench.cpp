// The debug logger and the latency trace sit on every dictation's hot path.
// Targets: DebugLogger::log below level error < 5 ns and allocation-free; an
// error refused by the duplicate limiter < 200 ns; DictationLatencyTrace::mark
// < 100 ns (begin plus 16 marks < 2 µs); a whole trace (begin, 17 marks, finish with the log line
// disabled) < 20 µs.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "diagnostics/DebugLogger.h"
#include "diagnostics/DictationLatencyTrace.h"
#include "diagnostics/RecordingErrorReportSink.h"
#include "platform/log/RecordingLogSink.h"

namespace {

using zorel::DebugLogger;
using zorel::DictationLatencyTrace;

// Refuses everything, as the duplicate limiter does for a repeated error.
class RefusingSink final : public zorel::ErrorReportSink {
 public:
  bool shouldSend(std::string_view, std::string_view) override { return false; }
  std::string scrub(std::string_view text) override { return std::string(text); }
  void captureErrorMessage(std::string_view, std::string_view) override {}
};

// Accepts everything and drops the capture (the client's own cost excluded).
class DroppingSink final : public zorel::ErrorReportSink {
 public:
  bool shouldSend(std::string_view, std::string_view) override { return true; }
  std::string scrub(std::string_view text) override { return std::string(text); }
  void captureErrorMessage(std::string_view text, std::string_view) override { benchmark::DoNotOptimize(text.data()); }
};

void BM_DebugLoggerLogInfo(benchmark::State& state) {
  auto& logger = DebugLogger::shared();
  const std::string message = "Model loaded from cache";
  for (auto _ : state) logger.log(message, DebugLogger::LogLevel::info, "ASRService");
}
BENCHMARK(BM_DebugLoggerLogInfo);

void BM_DebugLoggerLogErrorRefused(benchmark::State& state) {
  zorel::ScopedErrorReportSink scope(std::make_shared<RefusingSink>());
  auto& logger = DebugLogger::shared();
  const std::string message = "Model failed to load";
  for (auto _ : state) logger.log(message, DebugLogger::LogLevel::error, "ASRService");
}
BENCHMARK(BM_DebugLoggerLogErrorRefused);

void BM_DebugLoggerLogErrorForwarded(benchmark::State& state) {
  zorel::ScopedErrorReportSink scope(std::make_shared<DroppingSink>());
  auto& logger = DebugLogger::shared();
  const std::string message = "Model failed to load: the file is truncated";
  for (auto _ : state) logger.log(message, DebugLogger::LogLevel::error, "ASRService");
}
BENCHMARK(BM_DebugLoggerLogErrorForwarded);

void BM_LatencyTraceMark(benchmark::State& state) {
  double now = 1.0;
  DictationLatencyTrace trace([&now] { return now; }, false);
  const auto& marks = DictationLatencyTrace::allMarks();
  for (auto _ : state) {
    // A trace whose pipeline never started is dropped silently by the next
    // begin, so each iteration is one begin and the 16 marks between keyUp
    // and pipelineEnd.
    const auto id = trace.beginTrace();
    for (size_t i = 1; i + 1 < marks.size(); ++i) trace.mark(marks[i], id, now);
    now += 0.001;
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(marks.size() - 2));
}
BENCHMARK(BM_LatencyTraceMark);

void BM_LatencyTraceWholeDictation(benchmark::State& state) {
  zorel::platform::ScopedProcessLogSink quiet(
      std::make_shared<zorel::platform::RecordingLogSink>(zorel::platform::LogLevel::Fault));
  double now = 1.0;
  DictationLatencyTrace trace([&now] { return now; }, false);
  for (auto _ : state) {
    const auto id = trace.beginTrace();
    trace.markPipelineStart();
    for (auto mark : DictationLatencyTrace::allMarks()) {
      now += 0.001;
      trace.mark(mark, id, std::nullopt);
    }
    benchmark::DoNotOptimize(trace.finish(id, "delivered", false));
  }
}
BENCHMARK(BM_LatencyTraceWholeDictation);

}  // namespace
