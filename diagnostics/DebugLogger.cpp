#include "diagnostics/DebugLogger.h"
#include "diagnostics/SentryService.h"

#include <atomic>
#include <utility>

namespace zorel {

namespace {

std::atomic<std::shared_ptr<ErrorReportSink>>& sinkSlot() {
  // Error reporting is the production sink; tests install their own.
  static std::atomic<std::shared_ptr<ErrorReportSink>> slot{SentryService::makeErrorReportSink()};
  return slot;
}

}  // namespace

std::string_view DebugLogger::rawValue(LogLevel level) {
  switch (level) {
    case LogLevel::info: return "INFO";
    case LogLevel::warning: return "WARN";
    case LogLevel::error: return "ERROR";
    case LogLevel::debug: return "DEBUG";
  }
  return "INFO";
}

std::optional<DebugLogger::LogLevel> DebugLogger::levelFromRawValue(std::string_view raw) {
  for (LogLevel level : allLevels()) {
    if (rawValue(level) == raw) return level;
  }
  return std::nullopt;
}

const std::array<DebugLogger::LogLevel, 4>& DebugLogger::allLevels() {
  static constexpr std::array<LogLevel, 4> levels{LogLevel::info, LogLevel::warning, LogLevel::error,
                                                  LogLevel::debug};
  return levels;
}

DebugLogger& DebugLogger::shared() {
  // Function-local static: one-time creation is safe against concurrent first
  // calls; never destroyed so late loggers during exit stay valid.
  static DebugLogger* const instance = new DebugLogger();
  return *instance;
}

void DebugLogger::log(std::string_view message, LogLevel level, std::string_view source) {
  if (level != LogLevel::error) return;
  forwardErrorToSentry(message, source);
}

void DebugLogger::forwardErrorToSentry(std::string_view message, std::string_view source) {
  const std::shared_ptr<ErrorReportSink> sink = sinkSlot().load();
  if (!sink) return;
  if (!sink->shouldSend(message, source)) return;
  std::string text;
  text.reserve(source.size() + message.size() + 3);
  text.append("[").append(source).append("] ").append(message);
  const std::string scrubbed = sink->scrub(text);
  sink->captureErrorMessage(scrubbed, source);
}

std::shared_ptr<ErrorReportSink> DebugLogger::setErrorReportSink(std::shared_ptr<ErrorReportSink> sink) {
  return sinkSlot().exchange(std::move(sink));
}

std::shared_ptr<ErrorReportSink> DebugLogger::errorReportSink() { return sinkSlot().load(); }

}  // namespace zorel
