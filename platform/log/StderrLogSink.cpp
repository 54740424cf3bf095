#include "platform/log/StderrLogSink.h"

#include <chrono>
#include <ctime>
#include <string>

namespace zorel::platform {

StderrLogSink::StderrLogSink(std::FILE* out, bool includeDebug) : out_(out), includeDebug_(includeDebug) {}

bool StderrLogSink::isEnabled(LogLevel level) const { return includeDebug_ || level != LogLevel::Debug; }

void StderrLogSink::write(const LogRecord& record) {
  if (!isEnabled(record.level)) return;
  const auto now = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  ::gmtime_r(&secs, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &tm);
  const std::string level(logLevelName(record.level));
  std::lock_guard lock(mutex_);
  std::fprintf(out_, "%s.%03dZ [%s:%s] %s %.*s\n", stamp, static_cast<int>(millis), record.subsystem.c_str(),
               record.category.c_str(), level.c_str(), static_cast<int>(record.message.size()),
               record.message.data());
  std::fflush(out_);
}

}  // namespace zorel::platform
