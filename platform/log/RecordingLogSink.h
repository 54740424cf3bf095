// In-memory log sink for tests: keeps every record it is given.
//
//   auto sink = std::make_shared<RecordingLogSink>();
//   ScopedProcessLogSink scope(sink);
//   ... code under test logs ...
//   EXPECT_EQ(sink->records().size(), 1u);
//
// Thread-safe: one mutex guards the record list.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/log/UnifiedLog.h"

namespace zorel::platform {

class RecordingLogSink final : public LogSink {
 public:
  explicit RecordingLogSink(LogLevel minimumLevel = LogLevel::Debug);

  bool isEnabled(LogLevel level) const override;
  void write(const LogRecord& record) override;

  std::vector<LogRecord> records() const;
  // Records of one subsystem and category, in order.
  std::vector<LogRecord> records(std::string_view subsystem, std::string_view category) const;
  void clear();

 private:
  LogLevel minimumLevel_;
  mutable std::mutex mutex_;  // guards records_
  std::vector<LogRecord> records_;
};

// Installs a sink as the process sink for the lifetime of the scope.
class ScopedProcessLogSink {
 public:
  explicit ScopedProcessLogSink(std::shared_ptr<LogSink> sink);
  ~ScopedProcessLogSink();
  ScopedProcessLogSink(const ScopedProcessLogSink&) = delete;
  ScopedProcessLogSink& operator=(const ScopedProcessLogSink&) = delete;

 private:
  std::shared_ptr<LogSink> previous_;
};

}  // namespace zorel::platform
