// Measures one dictation from the stop key to the paste. Components on the
// stop path record named marks on the current trace; finish() turns them into
// a fixed list of per-stage durations in milliseconds, writes them as one line
// to the unified log (subsystem "com.tolqa.zorel2", category
// "DictationLatency"), publishes the summary as lastSummary and returns it.
// While a trace runs, a MainThreadStallMonitor measures main-thread blocking
// (rows "main_blocked_ms" and "main_max_stall_ms").
//
//   auto& trace = DictationLatencyTrace::shared();
//   auto id = trace.markPipelineStart();
//   trace.mark(DictationLatencyTrace::Mark::asrReturned, id);
//   ...
//   auto summary = trace.finish(id, "delivered", false);
//   auto e2e = summary->milliseconds("release_to_vdown_ms");
//
// Main-thread-only (the main actor); callers elsewhere hop to it first.
// activeTraceID is a task-local value readable from any task.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/MainThreadStallMonitor.h"
#include "diagnostics/Published.h"
#include "runtime/TaskLocal.h"

namespace zorel {

class DictationLatencyTrace {
 public:
  enum class Pipeline { batch, streaming };
  enum class KeySource { release, press, none };
  enum class Mark {
    keyUp,
    hotTailStart,
    hotTailEnd,
    pipelineStart,
    captureStopped,
    audioReady,
    contextStart,
    contextResolved,
    inferenceStart,
    inferenceEnd,
    boostStart,
    boostEnd,
    asrReturned,
    processingEnd,
    deliveryStart,
    insertStart,
    vDown,
    pipelineEnd,
  };

  static std::string_view rawValue(Pipeline pipeline);
  static std::string_view rawValue(KeySource source);
  static std::string_view rawValue(Mark mark);
  static const std::array<Mark, 18>& allMarks();

  struct PendingStopKey {
    double timestamp = 0;  // seconds, in the trace clock's time base
    KeySource source = KeySource::none;
  };

  struct Summary {
    struct Row {
      std::string name;
      std::optional<std::int64_t> ms;
      bool operator==(const Row&) const = default;
    };
    std::uint64_t id = 0;
    std::string outcome;
    Pipeline pipeline = Pipeline::batch;
    std::optional<bool> usesAI;
    KeySource keySource = KeySource::none;
    std::optional<std::int64_t> clipMs;
    std::vector<Row> rows;
    std::chrono::system_clock::time_point finishedAt;

    // The ms of the first row with that name; none when absent or empty.
    std::optional<std::int64_t> milliseconds(std::string_view name) const;
    // The unified-log line ("trace id=1 release_to_vdown_ms=... outcome=...").
    std::string logLine() const;
    bool operator==(const Summary&) const = default;
  };

  // Seconds on a monotonic clock (the shared instance: time since boot, the
  // time base of key-event timestamps).
  using Clock = std::function<double()>;
  using MonitorFactory = std::function<std::shared_ptr<MainThreadStallMonitor>()>;

  // The trace identifier bound by the processor for its delivery step and
  // read by text insertion when it was not handed one.
  static inline runtime::TaskLocal<std::optional<std::uint64_t>> activeTraceID{std::nullopt};

  // The process's instance: monotonic clock; monitors the main thread unless
  // the environment holds "XCTestConfigurationFilePath".
  static DictationLatencyTrace& shared();
  // The shared instance's rule: monitor unless the environment holds
  // "XCTestConfigurationFilePath" (a test run).
  static bool monitorsMainThreadInThisEnvironment();

  // `monitorFactory` defaults to MainThreadStallMonitor::create().
  DictationLatencyTrace(Clock clock, bool monitorsMainThread, MonitorFactory monitorFactory = {});
  DictationLatencyTrace(const DictationLatencyTrace&) = delete;
  DictationLatencyTrace& operator=(const DictationLatencyTrace&) = delete;

  std::uint64_t beginTrace();
  void mark(Mark mark, std::optional<std::uint64_t> id, std::optional<double> time = std::nullopt);
  std::uint64_t markPipelineStart();
  std::optional<Summary> finish(std::uint64_t id, std::string_view outcome, std::optional<bool> usesAI);

  // Written by the hotkey manager just before a key stops (or starts) a dictation.
  void setPendingStopKey(std::optional<PendingStopKey> key) { pendingStopKey_ = key; }
  const std::optional<PendingStopKey>& pendingStopKey() const { return pendingStopKey_; }

  // For the recording service: the current trace's id once its pipeline has
  // started; none otherwise.
  std::optional<std::uint64_t> currentStartedTraceID() const;
  // Sets the pipeline of the current trace when its id is `id`.
  void setPipeline(std::uint64_t id, Pipeline pipeline);
  // Sets the recorded audio's length on the current trace with that id; values
  // that are not finite or are negative are ignored.
  void setClipSeconds(std::uint64_t id, double seconds);

  bool monitorsMainThread() const { return monitorsMainThread_; }
  Published<std::optional<Summary>>& lastSummary() { return lastSummary_; }

 private:
  struct Trace {
    std::uint64_t id = 0;
    std::map<Mark, double> marks;
    KeySource keySource = KeySource::none;
    double begunAt = 0;
    bool pipelineStarted = false;
    Pipeline pipeline = Pipeline::batch;
    std::optional<double> clipSeconds;
    std::shared_ptr<MainThreadStallMonitor> stallMonitor;
    std::optional<MainThreadStallMonitor::Stats> stalls;
  };

  std::uint64_t begin(double now);
  Summary summarize(Trace trace, std::string_view outcome, std::optional<bool> usesAI);

  Clock clock_;
  bool monitorsMainThread_;
  MonitorFactory monitorFactory_;
  std::uint64_t nextID_ = 0;
  std::optional<Trace> current_;
  std::optional<PendingStopKey> pendingStopKey_;
  Published<std::optional<Summary>> lastSummary_;
};

}  // namespace zorel
