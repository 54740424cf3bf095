#include "speech/foundation/AppLogger.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <unistd.h>

namespace brannowick {
namespace {

struct GlobalState {
  std::mutex mutex;  // guards every field below
  AppLogger::Configuration configuration;
  std::string defaultSubsystem = "com.tessermond";
  std::shared_ptr<SystemLog> systemLog;
};

GlobalState& state() {
  static GlobalState* instance = new GlobalState();  // never destroyed: loggers run until exit
  return *instance;
}

SystemLogType logType(AppLogger::Level level) {
  switch (level) {
    case AppLogger::Level::debug: return SystemLogType::debug;
    case AppLogger::Level::info: return SystemLogType::info;
    case AppLogger::Level::notice: return SystemLogType::defaultType;
    case AppLogger::Level::warning: return SystemLogType::error;
    case AppLogger::Level::error: return SystemLogType::error;
    case AppLogger::Level::fault: return SystemLogType::fault;
  }
  return SystemLogType::defaultType;
}

}  // namespace

std::optional<AppLogger::Level> AppLogger::levelFromRaw(int raw) {
  if (raw < 0 || raw > 5) return std::nullopt;
  return static_cast<Level>(raw);
}

AppLogger::AppLogger(std::string category)
    : subsystem_(defaultSubsystem()), category_(std::move(category)) {}

AppLogger::AppLogger(std::string subsystem, std::string category)
    : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

void AppLogger::log(Level level, const std::string& message) const {
  Configuration configuration;
  std::shared_ptr<SystemLog> sink;
  {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    configuration = s.configuration;
    sink = s.systemLog;
  }
  if (level < configuration.minimumLevel) return;
  if (!sink) {
    sink = makeSyslogSystemLog();
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.systemLog) s.systemLog = sink;
    sink = s.systemLog;
  }
  const auto type = logType(level);
  if (sink->isEnabled(type)) sink->write(subsystem_, category_, type, message);
  if (level > Level::notice && configuration.mirrorsToConsole) mirrorToConsole(level, category_, message);
}

AppLogger::Level AppLogger::minimumLevel() {
  std::lock_guard lock(state().mutex);
  return state().configuration.minimumLevel;
}
void AppLogger::setMinimumLevel(Level level) {
  std::lock_guard lock(state().mutex);
  state().configuration.minimumLevel = level;
}
bool AppLogger::mirrorsToConsole() {
  std::lock_guard lock(state().mutex);
  return state().configuration.mirrorsToConsole;
}
void AppLogger::setMirrorsToConsole(bool on) {
  std::lock_guard lock(state().mutex);
  state().configuration.mirrorsToConsole = on;
}
std::string AppLogger::defaultSubsystem() {
  std::lock_guard lock(state().mutex);
  return state().defaultSubsystem;
}
void AppLogger::setDefaultSubsystem(const std::string& subsystem) {
  std::lock_guard lock(state().mutex);
  state().defaultSubsystem = subsystem;
}
std::shared_ptr<SystemLog> AppLogger::systemLog() {
  {
    std::lock_guard lock(state().mutex);
    if (state().systemLog) return state().systemLog;
  }
  auto made = makeSyslogSystemLog();
  std::lock_guard lock(state().mutex);
  if (!state().systemLog) state().systemLog = made;
  return state().systemLog;
}
void AppLogger::setSystemLog(std::shared_ptr<SystemLog> log) {
  std::lock_guard lock(state().mutex);
  state().systemLog = std::move(log);
}

const char* AppLogger::consoleLabel(Level level) {
  switch (level) {
    case Level::warning: return "WARN";
    case Level::error: return "ERROR";
    case Level::fault: return "FAULT";
    case Level::debug:
    case Level::info:
    case Level::notice: return "";
  }
  return "";
}

void AppLogger::mirrorToConsole(Level level, const std::string& category, const std::string& message) {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char time[32];
  std::snprintf(time, sizeof time, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(millis));
  const std::string line = std::string("[") + time + "] [" + consoleLabel(level) + "] [Brannowick." +
                           category + "] " + message + "\n";
  const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
  if (written < 0) {
    const std::string failure = std::string("Failed to write to stderr: ") + std::strerror(errno) + "\n";
    std::fwrite(failure.data(), 1, failure.size(), stdout);
  }
}

}  // namespace brannowick
