#include "platform/log/RecordingLogSink.h"

#include <utility>

namespace zorel::platform {

RecordingLogSink::RecordingLogSink(LogLevel minimumLevel) : minimumLevel_(minimumLevel) {}

bool RecordingLogSink::isEnabled(LogLevel level) const {
  return static_cast<int>(level) >= static_cast<int>(minimumLevel_);
}

void RecordingLogSink::write(const LogRecord& record) {
  if (!isEnabled(record.level)) return;
  std::lock_guard lock(mutex_);
  records_.push_back(record);
}

std::vector<LogRecord> RecordingLogSink::records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

std::vector<LogRecord> RecordingLogSink::records(std::string_view subsystem, std::string_view category) const {
  std::lock_guard lock(mutex_);
  std::vector<LogRecord> out;
  for (const auto& r : records_) {
    if (r.subsystem == subsystem && r.category == category) out.push_back(r);
  }
  return out;
}

void RecordingLogSink::clear() {
  std::lock_guard lock(mutex_);
  records_.clear();
}

ScopedProcessLogSink::ScopedProcessLogSink(std::shared_ptr<LogSink> sink)
    : previous_(setProcessLogSink(std::move(sink))) {}

ScopedProcessLogSink::~ScopedProcessLogSink() { setProcessLogSink(std::move(previous_)); }

}  // namespace zorel::platform
