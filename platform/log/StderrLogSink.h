// Log sink that writes one line per record to standard error:
//   <ISO-8601 UTC time> [<subsystem>:<category>] <LEVEL> <message>
// Used where the machine has no journal. Debug lines are dropped unless the
// sink was made with `includeDebug`. Thread-safe: one mutex serialises writes.
#pragma once

#include <cstdio>
#include <mutex>

#include "platform/log/UnifiedLog.h"

namespace zorel::platform {

class StderrLogSink final : public LogSink {
 public:
  explicit StderrLogSink(std::FILE* out = stderr, bool includeDebug = false);

  bool isEnabled(LogLevel level) const override;
  void write(const LogRecord& record) override;

 private:
  std::FILE* out_;
  bool includeDebug_;
  std::mutex mutex_;  // guards writes to out_
};

}  // namespace zorel::platform
