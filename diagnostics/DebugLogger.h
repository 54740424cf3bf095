// The one logging call every part of the application writes:
//
//   DebugLogger::shared().log("Model failed to load: " + why,
//                             DebugLogger::LogLevel::error, "ASRService");
//
// `source` is the writing component's type name or a short area name. Only
// level `error` has an effect: the message goes to error reporting as
// "[" + source + "] " + message, scrubbed, with the tag "log.source" = source,
// at most once per duplicate window for the same source and message. Other
// levels cost the caller only the message it built; nothing is kept, shown or
// written (no log file).
//
// Error reporting is reached through an ErrorReportSink: by default the
// error-reporting service's (SentryService::makeErrorReportSink), replaceable
// with setErrorReportSink() (null: errors are dropped). Tests install a
// RecordingErrorReportSink.
//
// Thread-safety: log() and forwardErrorToSentry() may be called from any
// thread and never block on the main thread; the forwarding runs synchronously
// on the caller's thread. The shared instance is created once, safely against
// concurrent first calls, and lives for the whole process.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/ErrorReportSink.h"

namespace zorel {

class DebugLogger {
 public:
  enum class LogLevel { info, warning, error, debug };

  // Raw values "INFO", "WARN", "ERROR", "DEBUG".
  static std::string_view rawValue(LogLevel level);
  // None for any text other than the four raw values (case matters).
  static std::optional<LogLevel> levelFromRawValue(std::string_view raw);
  // All levels in declaration order.
  static const std::array<LogLevel, 4>& allLevels();

  struct LogEntry {
    std::string id;  // UUID text
    std::chrono::system_clock::time_point timestamp;
    LogLevel level = LogLevel::info;
    std::string message;
    std::string source;
    bool operator==(const LogEntry&) const = default;
  };

  static constexpr std::int64_t maxLogs = 1000;

  static DebugLogger& shared();

  void log(std::string_view message, LogLevel level, std::string_view source);

  // Sends one error through the installed sink: asks the duplicate limiter,
  // composes "[source] message", scrubs it and captures it at error level
  // tagged "log.source" = source. Needs no logger instance.
  static void forwardErrorToSentry(std::string_view message, std::string_view source);

  // Installs the error-report sink (null: errors are dropped); returns the
  // previous one. Thread-safe.
  static std::shared_ptr<ErrorReportSink> setErrorReportSink(std::shared_ptr<ErrorReportSink> sink);
  static std::shared_ptr<ErrorReportSink> errorReportSink();

  // The declared entry list. Nothing in the application appends to it, so it
  // stays empty; kept for observers that want to show recent entries.
  // Main thread only.
  const std::vector<LogEntry>& logs() const { return logs_; }

  DebugLogger(const DebugLogger&) = delete;
  DebugLogger& operator=(const DebugLogger&) = delete;

 private:
  DebugLogger() = default;
  std::vector<LogEntry> logs_;
};

}  // namespace zorel
