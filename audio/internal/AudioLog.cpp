#include "audio/internal/AudioLog.h"

#include <mutex>

#include "diagnostics/DebugLogger.h"

namespace zorel::audiolog {
namespace {
std::mutex gMutex;
Observer gObserver;  // guarded by gMutex
}  // namespace

void write(Level level, std::string_view message, std::string_view source) {
  {
    std::lock_guard lock(gMutex);
    if (gObserver) gObserver(level, message, source);
  }
  switch (level) {
    case Level::error:
      DebugLogger::forwardErrorToSentry(message, source);
      return;
    case Level::debug:
      DebugLogger::shared().log(message, DebugLogger::LogLevel::debug, source);
      return;
    case Level::info:
      DebugLogger::shared().log(message, DebugLogger::LogLevel::info, source);
      return;
    case Level::warning:
      DebugLogger::shared().log(message, DebugLogger::LogLevel::warning, source);
      return;
  }
}

void setObserver(Observer observer) {
  std::lock_guard lock(gMutex);
  gObserver = std::move(observer);
}

}  // namespace zorel::audiolog
