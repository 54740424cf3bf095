// The process's unified log: lines tagged with a subsystem (reverse-DNS name of
// the writing product) and a category (area within it), written to the systemd
// journal when the machine has one and to standard error otherwise.
//
//   static const zorel::platform::Logger log("com.tolqa.zorel2", "DictationLatency");
//   if (log.isEnabled(zorel::platform::LogLevel::Default)) log.notice(line);
//
// Every line is treated as public text: callers must never pass secrets (API
// keys, tokens, passwords) or user content that is not meant for the system log.
//
// Thread-safety: Logger is immutable and thread-safe; the process sink may be
// replaced at any time (tests install a RecordingLogSink) and writers see either
// the old or the new sink, never a torn one.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace zorel::platform {

// Severity in increasing order. Default is the level of plain informational
// lines that are kept by the system log (journal priority "notice").
enum class LogLevel { Debug, Info, Default, Error, Fault };

std::string_view logLevelName(LogLevel level);

struct LogRecord {
  std::string subsystem;
  std::string category;
  LogLevel level = LogLevel::Default;
  std::string message;
};

// Where log lines go. Implementations must be thread-safe.
class LogSink {
 public:
  virtual ~LogSink() = default;
  // Cheap test callers use to skip building a line nobody will keep.
  virtual bool isEnabled(LogLevel level) const = 0;
  virtual void write(const LogRecord& record) = 0;
};

// The sink every Logger writes to: the journal when its socket exists at first
// use, else standard error. Never null.
std::shared_ptr<LogSink> processLogSink();
// Replaces the process sink (null restores the default choice); returns the old one.
std::shared_ptr<LogSink> setProcessLogSink(std::shared_ptr<LogSink> sink);

class Logger {
 public:
  Logger(std::string subsystem, std::string category);

  const std::string& subsystem() const { return subsystem_; }
  const std::string& category() const { return category_; }

  bool isEnabled(LogLevel level) const;
  void log(LogLevel level, std::string_view message) const;

  void debug(std::string_view message) const { log(LogLevel::Debug, message); }
  void info(std::string_view message) const { log(LogLevel::Info, message); }
  void notice(std::string_view message) const { log(LogLevel::Default, message); }
  void error(std::string_view message) const { log(LogLevel::Error, message); }
  void fault(std::string_view message) const { log(LogLevel::Fault, message); }

 private:
  std::string subsystem_;
  std::string category_;
};

}  // namespace zorel::platform
