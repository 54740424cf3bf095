// The process-wide flag that a shortcut picker is listening for a new
// shortcut. While it is held the global hotkeys ignore presses and Escape.
// One holder at a time, identified by a random token; the hold ends by
// itself after 15 s without key activity (on the continuous clock) and as
// soon as the application stops being the active one.
//
//   auto token = ShortcutCaptureGate::shared().acquire();
//   gate.noteActivity(token);   // each key event the picker sees
//   gate.release(token);
//
// Main-thread only. Observers of didChange run synchronously inside the
// operation that changed the holder.
#pragma once

#include "platform/persistence/Uuid.h"
#include "runtime/Task.h"
#include "runtime/TimerService.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace zorel {

class ShortcutCaptureGate : public std::enable_shared_from_this<ShortcutCaptureGate> {
 public:
  using TimePoint = runtime::Clock::time_point;

  // The shared gate: 15 s idle time-out, the continuous clock, and the
  // application's active flag (setAppActiveTest; false until the shell
  // installs it, as when there is no application).
  static ShortcutCaptureGate& shared();
  static std::shared_ptr<ShortcutCaptureGate> create(std::chrono::nanoseconds idleTimeout,
                                                     std::function<TimePoint()> now,
                                                     std::function<bool()> isAppActive);
  ~ShortcutCaptureGate();

  bool isCapturing() const;
  platform::Uuid acquire();
  void noteActivity(const platform::Uuid& token);
  void release(const platform::Uuid& token);
  // The application stopped being the active application.
  void handleResignActive();
  void setAppActiveTest(std::function<bool()> isAppActive) { isAppActive_ = std::move(isAppActive); }

  using ObserverId = std::uint64_t;
  ObserverId observeDidChange(std::function<void()> observer);
  void removeObserver(ObserverId id);

  const std::optional<platform::Uuid>& listener() const { return listener_; }

  // The duration text of the closing log line ("15.0 seconds").
  static std::string durationText(std::chrono::nanoseconds d);

 private:
  ShortcutCaptureGate(std::chrono::nanoseconds idleTimeout, std::function<TimePoint()> now,
                      std::function<bool()> isAppActive);
  void setListener(std::optional<platform::Uuid> value);
  void reset();
  void scheduleExpiry(std::chrono::nanoseconds after);
  void close();

  std::optional<platform::Uuid> listener_;
  std::chrono::nanoseconds idleTimeout_;
  std::function<TimePoint()> now_;
  std::function<bool()> isAppActive_;
  std::optional<TimePoint> deadline_;
  std::optional<runtime::TaskHandle<void>> expiryTask_;
  std::map<ObserverId, std::function<void()>> observers_;
  ObserverId nextObserver_ = 1;
  const std::string logSource_ = "ShortcutCapture";
};

}  // namespace zorel
