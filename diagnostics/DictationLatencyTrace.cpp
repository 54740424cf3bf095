#include "diagnostics/DictationLatencyTrace.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/log/UnifiedLog.h"

namespace zorel {

namespace {

using Mark = DictationLatencyTrace::Mark;

const platform::Logger& latencyLog() {
  static const platform::Logger log("com.tolqa.zorel2", "DictationLatency");
  return log;
}

// Seconds × 1000, rounded half away from zero; none when not finite or too
// large for a 32-bit count.
std::optional<std::int64_t> toMilliseconds(double seconds) {
  const double ms = seconds * 1000.0;
  if (!std::isfinite(ms)) return std::nullopt;
  const double rounded = std::round(ms);
  if (std::fabs(rounded) >= 2147483647.0) return std::nullopt;
  return static_cast<std::int64_t>(rounded);
}

struct RowSpec {
  const char* name;
  Mark from;
  Mark to;
};

constexpr RowSpec kMarkRows[] = {
    {"release_to_vdown_ms", Mark::keyUp, Mark::vDown},
    {"hot_tail_ms", Mark::hotTailStart, Mark::hotTailEnd},
    {"release_to_stop_ms", Mark::keyUp, Mark::captureStopped},
    {"stop_to_audio_ms", Mark::captureStopped, Mark::audioReady},
    {"context_wait_ms", Mark::contextStart, Mark::contextResolved},
    {"inference_ms", Mark::inferenceStart, Mark::inferenceEnd},
    {"boost_ms", Mark::boostStart, Mark::boostEnd},
    {"asr_total_ms", Mark::pipelineStart, Mark::asrReturned},
    {"processing_ms", Mark::asrReturned, Mark::processingEnd},
    {"delivery_prep_ms", Mark::processingEnd, Mark::deliveryStart},
    {"format_ms", Mark::deliveryStart, Mark::insertStart},
    {"insert_to_vdown_ms", Mark::insertStart, Mark::vDown},
    {"total_ms", Mark::keyUp, Mark::pipelineEnd},
};

double monotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string_view DictationLatencyTrace::rawValue(Pipeline pipeline) {
  switch (pipeline) {
    case Pipeline::batch: return "batch";
    case Pipeline::streaming: return "streaming";
  }
  return "batch";
}

std::string_view DictationLatencyTrace::rawValue(KeySource source) {
  switch (source) {
    case KeySource::release: return "release";
    case KeySource::press: return "press";
    case KeySource::none: return "none";
  }
  return "none";
}

std::string_view DictationLatencyTrace::rawValue(Mark mark) {
  switch (mark) {
    case Mark::keyUp: return "keyUp";
    case Mark::hotTailStart: return "hotTailStart";
    case Mark::hotTailEnd: return "hotTailEnd";
    case Mark::pipelineStart: return "pipelineStart";
    case Mark::captureStopped: return "captureStopped";
    case Mark::audioReady: return "audioReady";
    case Mark::contextStart: return "contextStart";
    case Mark::contextResolved: return "contextResolved";
    case Mark::inferenceStart: return "inferenceStart";
    case Mark::inferenceEnd: return "inferenceEnd";
    case Mark::boostStart: return "boostStart";
    case Mark::boostEnd: return "boostEnd";
    case Mark::asrReturned: return "asrReturned";
    case Mark::processingEnd: return "processingEnd";
    case Mark::deliveryStart: return "deliveryStart";
    case Mark::insertStart: return "insertStart";
    case Mark::vDown: return "vDown";
    case Mark::pipelineEnd: return "pipelineEnd";
  }
  return "keyUp";
}

const std::array<Mark, 18>& DictationLatencyTrace::allMarks() {
  static constexpr std::array<Mark, 18> marks{
      Mark::keyUp,          Mark::hotTailStart, Mark::hotTailEnd,      Mark::pipelineStart, Mark::captureStopped,
      Mark::audioReady,     Mark::contextStart, Mark::contextResolved, Mark::inferenceStart, Mark::inferenceEnd,
      Mark::boostStart,     Mark::boostEnd,     Mark::asrReturned,     Mark::processingEnd, Mark::deliveryStart,
      Mark::insertStart,    Mark::vDown,        Mark::pipelineEnd};
  return marks;
}

std::optional<std::int64_t> DictationLatencyTrace::Summary::milliseconds(std::string_view name) const {
  for (const auto& row : rows) {
    if (row.name == name) return row.ms;
  }
  return std::nullopt;
}

std::string DictationLatencyTrace::Summary::logLine() const {
  auto number = [](const std::optional<std::int64_t>& v) { return v ? std::to_string(*v) : std::string("-"); };
  std::string line = "trace id=" + std::to_string(id);
  for (const auto& row : rows) line += " " + row.name + "=" + number(row.ms);
  line += " clip_ms=" + number(clipMs);
  line += " uses_ai=";
  line += usesAI ? (*usesAI ? "true" : "false") : "-";
  line += " pipeline=";
  line += rawValue(pipeline);
  line += " key=";
  line += rawValue(keySource);
  line += " outcome=" + outcome;
  return line;
}

bool DictationLatencyTrace::monitorsMainThreadInThisEnvironment() {
  return std::getenv("XCTestConfigurationFilePath") == nullptr;
}

DictationLatencyTrace& DictationLatencyTrace::shared() {
  static DictationLatencyTrace* const instance =
      new DictationLatencyTrace(&monotonicSeconds, monitorsMainThreadInThisEnvironment());
  return *instance;
}

DictationLatencyTrace::DictationLatencyTrace(Clock clock, bool monitorsMainThread, MonitorFactory monitorFactory)
    : clock_(std::move(clock)),
      monitorsMainThread_(monitorsMainThread),
      monitorFactory_(monitorFactory ? std::move(monitorFactory)
                                     : MonitorFactory([] { return MainThreadStallMonitor::create(); })) {}

std::uint64_t DictationLatencyTrace::beginTrace() { return begin(clock_()); }

std::uint64_t DictationLatencyTrace::begin(double now) {
  if (current_) {
    if (!current_->pipelineStarted) {
      if (current_->stallMonitor) current_->stallMonitor->stop();  // figures dropped
      current_.reset();
    } else {
      finish(current_->id, "superseded", std::nullopt);
    }
  }
  const std::uint64_t id = ++nextID_;

  KeySource keySource = KeySource::none;
  double keyUp = now;
  const std::optional<PendingStopKey> key = std::exchange(pendingStopKey_, std::nullopt);
  if (key) {
    const double t = key->timestamp;
    if (t > 0 && t <= now + 0.001 && now - t <= 15) {
      keySource = key->source;
      keyUp = std::min(now, t);
    }
  }

  Trace trace;
  trace.id = id;
  trace.marks[Mark::keyUp] = keyUp;
  trace.keySource = keySource;
  trace.begunAt = now;
  if (monitorsMainThread_) {
    trace.stallMonitor = monitorFactory_();
    if (trace.stallMonitor) trace.stallMonitor->start();
  }
  current_ = std::move(trace);
  return id;
}

void DictationLatencyTrace::mark(Mark mark, std::optional<std::uint64_t> id, std::optional<double> time) {
  if (!id || !current_ || current_->id != *id) return;
  if (current_->marks.contains(mark)) return;
  current_->marks[mark] = time ? *time : clock_();
  if (mark == Mark::vDown) {
    // The stall figures cover the time from the begin to the paste.
    auto monitor = std::exchange(current_->stallMonitor, nullptr);
    if (monitor && !current_->stalls) current_->stalls = monitor->stop();
  }
}

std::uint64_t DictationLatencyTrace::markPipelineStart() {
  const double now = clock_();
  if (current_ && !current_->pipelineStarted && now - current_->begunAt <= 30) {
    current_->pipelineStarted = true;
    current_->marks.try_emplace(Mark::pipelineStart, now);
    return current_->id;
  }
  const std::uint64_t id = begin(now);
  current_->pipelineStarted = true;
  current_->marks.try_emplace(Mark::pipelineStart, now);
  return id;
}

std::optional<DictationLatencyTrace::Summary> DictationLatencyTrace::finish(std::uint64_t id, std::string_view outcome,
                                                                             std::optional<bool> usesAI) {
  if (!current_ || current_->id != id) return std::nullopt;
  Trace trace = std::move(*current_);
  current_.reset();
  Summary summary = summarize(std::move(trace), outcome, usesAI);
  if (latencyLog().isEnabled(platform::LogLevel::Default)) latencyLog().notice(summary.logLine());
  lastSummary_ = summary;
  return summary;
}

DictationLatencyTrace::Summary DictationLatencyTrace::summarize(Trace trace, std::string_view outcome,
                                                                std::optional<bool> usesAI) {
  trace.marks.try_emplace(Mark::pipelineEnd, clock_());
  if (auto monitor = std::exchange(trace.stallMonitor, nullptr)) {
    if (!trace.stalls) trace.stalls = monitor->stop();
  }
  const auto at = [&](Mark m) -> std::optional<double> {
    auto it = trace.marks.find(m);
    return it == trace.marks.end() ? std::nullopt : std::optional<double>(it->second);
  };

  Summary summary;
  summary.id = trace.id;
  summary.outcome = std::string(outcome);
  summary.pipeline = trace.pipeline;
  summary.usesAI = usesAI;
  summary.keySource = trace.keySource;
  for (const RowSpec& spec : kMarkRows) {
    const auto from = at(spec.from);
    const auto to = at(spec.to);
    summary.rows.push_back({spec.name, (from && to) ? toMilliseconds(*to - *from) : std::nullopt});
    if (std::string_view(spec.name) == "context_wait_ms") {
      std::optional<std::int64_t> late;
      const auto resolved = at(Mark::contextResolved);
      const auto inferenceEnd = at(Mark::inferenceEnd);
      if (resolved && inferenceEnd) late = std::max<std::int64_t>(0, toMilliseconds(*resolved - *inferenceEnd).value_or(0));
      summary.rows.push_back({"context_late_ms", late});
    }
  }
  summary.rows.push_back({"main_blocked_ms", trace.stalls ? std::optional(trace.stalls->blockedMs) : std::nullopt});
  summary.rows.push_back({"main_max_stall_ms", trace.stalls ? std::optional(trace.stalls->maxStallMs) : std::nullopt});
  summary.clipMs = trace.clipSeconds ? toMilliseconds(*trace.clipSeconds) : std::nullopt;
  summary.finishedAt = std::chrono::system_clock::now();
  return summary;
}

std::optional<std::uint64_t> DictationLatencyTrace::currentStartedTraceID() const {
  if (current_ && current_->pipelineStarted) return current_->id;
  return std::nullopt;
}

void DictationLatencyTrace::setPipeline(std::uint64_t id, Pipeline pipeline) {
  if (current_ && current_->id == id) current_->pipeline = pipeline;
}

void DictationLatencyTrace::setClipSeconds(std::uint64_t id, double seconds) {
  if (current_ && current_->id == id && std::isfinite(seconds) && seconds >= 0) current_->clipSeconds = seconds;
}

}  // namespace zorel
