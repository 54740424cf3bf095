#pragma once
// The system log that the speech package's loggers write to: one entry per
// message, tagged with a subsystem, a category and a log type.
//
// Implementations: SyslogSystemLog (the host's syslog/journal) and
// MemorySystemLog (in-memory, for tests). Implementations are thread-safe.

#include <memory>
#include <string>

namespace brannowick {

// Entry types of the system log, from least to most severe.
enum class SystemLogType { debug, info, defaultType, error, fault };

class SystemLog {
 public:
  virtual ~SystemLog() = default;
  virtual bool isEnabled(SystemLogType type) const = 0;
  // message is written as data, never interpreted as a format.
  virtual void write(const std::string& subsystem, const std::string& category, SystemLogType type,
                     const std::string& message) = 0;
};

// The log of the host: syslog(3), which the systemd journal collects.
std::shared_ptr<SystemLog> makeSyslogSystemLog();

}  // namespace brannowick
