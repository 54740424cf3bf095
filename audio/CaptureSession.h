#pragma once
// Capture session identity across queues: a session id, the token naming the
// one session that may act, and the 10 ms drain timer whose ticks check it.
//
// CaptureSessionToken: thread-safe (one mutex held for one compare or store).
// CaptureDrainTimer: confined to its executor; start/stop assert it.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "audio/AudioExecutor.h"

namespace zorel {

// A random version-4 UUID in its canonical text form.
std::string makeUuid();

class CaptureSessionToken {
 public:
  bool isCurrent(const std::string& sessionID) const;
  void set(std::optional<std::string> value);

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> value_;  // guarded by mutex_
};

class CaptureDrainTimer {
 public:
  // intervalNs: period and first delay (the capture engine uses 10 ms).
  CaptureDrainTimer(AudioExecutor& queue, uint64_t intervalNs);
  ~CaptureDrainTimer();

  // True when a timer now runs for the session; false (nothing changes) when
  // the token no longer names it.
  bool start(const std::string& sessionID, std::shared_ptr<CaptureSessionToken> token,
             std::function<void()> handler);
  void stop();
  bool isRunning() const { return timer_ != nullptr; }

 private:
  AudioExecutor& queue_;
  uint64_t intervalNs_;
  std::shared_ptr<ScheduledWork> timer_;
  std::optional<std::string> sessionID_;
};

}  // namespace zorel
