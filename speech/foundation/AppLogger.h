#pragma once
// The speech package's logger: a (subsystem, category) pair that writes to the
// system log, with a process-wide minimum level and an optional mirror of
// warnings and worse to standard error.
//
//   static const AppLogger log("DownloadUtils");
//   log.warning("Download of " + path + " stalled");
//
// AppLogger values are immutable and safe to share between threads; the
// process-wide settings are guarded by one mutex held for single field accesses.

#include "speech/foundation/platform/SystemLog.h"

#include <memory>
#include <optional>
#include <string>

namespace brannowick {

class AppLogger {
 public:
  enum class Level : int { debug = 0, info = 1, notice = 2, warning = 3, error = 4, fault = 5 };

  // The level with that raw value, or none outside 0-5.
  static std::optional<Level> levelFromRaw(int raw);

  struct Configuration {
    Level minimumLevel = Level::debug;
    bool mirrorsToConsole = true;
    bool operator==(const Configuration&) const = default;
  };

  // Uses the default subsystem as it is at this moment.
  explicit AppLogger(std::string category);
  AppLogger(std::string subsystem, std::string category);

  const std::string& subsystem() const { return subsystem_; }
  const std::string& category() const { return category_; }

  void log(Level level, const std::string& message) const;
  void debug(const std::string& m) const { log(Level::debug, m); }
  void info(const std::string& m) const { log(Level::info, m); }
  void notice(const std::string& m) const { log(Level::notice, m); }
  void warning(const std::string& m) const { log(Level::warning, m); }
  void error(const std::string& m) const { log(Level::error, m); }
  void fault(const std::string& m) const { log(Level::fault, m); }

  // Process-wide settings.
  static Level minimumLevel();
  static void setMinimumLevel(Level level);
  static bool mirrorsToConsole();
  static void setMirrorsToConsole(bool on);
  static std::string defaultSubsystem();  // initially "com.tessermond"
  static void setDefaultSubsystem(const std::string& subsystem);

  // The system log every logger writes to (the host's syslog unless replaced,
  // e.g. by a MemorySystemLog in tests).
  static std::shared_ptr<SystemLog> systemLog();
  static void setSystemLog(std::shared_ptr<SystemLog> log);

  // Writes "[HH:mm:ss.SSS] [LABEL] [Brannowick.<category>] <message>\n" to
  // standard error in one write.
  static void mirrorToConsole(Level level, const std::string& category, const std::string& message);

  // Console label of a level ("WARN", "ERROR", "FAULT"; empty below warning).
  static const char* consoleLabel(Level level);

 private:
  std::string subsystem_;
  std::string category_;
};

inline bool operator<(AppLogger::Level a, AppLogger::Level b) {
  return static_cast<int>(a) < static_cast<int>(b);
}
inline bool operator<=(AppLogger::Level a, AppLogger::Level b) { return !(b < a); }
inline bool operator>(AppLogger::Level a, AppLogger::Level b) { return b < a; }
inline bool operator>=(AppLogger::Level a, AppLogger::Level b) { return !(a < b); }

}  // namespace brannowick
