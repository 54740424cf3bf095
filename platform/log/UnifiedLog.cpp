#include "platform/log/UnifiedLog.h"

#include <atomic>
#include <utility>

#include "platform/log/JournalLogSink.h"
#include "platform/log/StderrLogSink.h"

namespace zorel::platform {

namespace {

std::shared_ptr<LogSink> makeDefaultSink() {
  if (JournalLogSink::isAvailable()) return std::make_shared<JournalLogSink>();
  return std::make_shared<StderrLogSink>();
}

std::atomic<std::shared_ptr<LogSink>>& sinkSlot() {
  static std::atomic<std::shared_ptr<LogSink>> slot{makeDefaultSink()};
  return slot;
}

}  // namespace

std::string_view logLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "DEBUG";
    case LogLevel::Info: return "INFO";
    case LogLevel::Default: return "DEFAULT";
    case LogLevel::Error: return "ERROR";
    case LogLevel::Fault: return "FAULT";
  }
  return "DEFAULT";
}

std::shared_ptr<LogSink> processLogSink() { return sinkSlot().load(); }

std::shared_ptr<LogSink> setProcessLogSink(std::shared_ptr<LogSink> sink) {
  if (!sink) sink = makeDefaultSink();
  return sinkSlot().exchange(std::move(sink));
}

Logger::Logger(std::string subsystem, std::string category)
    : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

bool Logger::isEnabled(LogLevel level) const { return processLogSink()->isEnabled(level); }

void Logger::log(LogLevel level, std::string_view message) const {
  auto sink = processLogSink();
  if (!sink->isEnabled(level)) return;
  sink->write(LogRecord{subsystem_, category_, level, std::string(message)});
}

}  // namespace zorel::platform
