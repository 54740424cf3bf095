#include "speech/foundation/platform/SystemLog.h"

#include <syslog.h>

namespace brannowick {
namespace {

// syslog(3) keeps no per-subsystem handle, so each entry carries its subsystem
// and category in front of the message; journald stores it with the priority.
class SyslogSystemLog : public SystemLog {
 public:
  bool isEnabled(SystemLogType) const override { return true; }
  void write(const std::string& subsystem, const std::string& category, SystemLogType type,
             const std::string& message) override {
    ::syslog(priority(type), "[%s:%s] %s", subsystem.c_str(), category.c_str(), message.c_str());
  }

 private:
  static int priority(SystemLogType type) {
    switch (type) {
      case SystemLogType::debug: return LOG_DEBUG;
      case SystemLogType::info: return LOG_INFO;
      case SystemLogType::defaultType: return LOG_NOTICE;
      case SystemLogType::error: return LOG_ERR;
      case SystemLogType::fault: return LOG_CRIT;
    }
    return LOG_NOTICE;
  }
};

}  // namespace

std::shared_ptr<SystemLog> makeSyslogSystemLog() { return std::make_shared<SyslogSystemLog>(); }

}  // namespace brannowick
