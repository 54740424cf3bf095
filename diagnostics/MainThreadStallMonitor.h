// Measures how responsive the main thread is during one dictation. From its
// own serial queue ("com.tolqa.zorel2.main-stall-monitor") it pings the main
// actor every 5 ms, never with more than one ping outstanding, and records how
// long each ping waited to be served. stop() condenses the delays:
//   blockedMs  = round(sum over delays d >= 2 ms of (d − 2))
//   maxStallMs = round(largest delay), 0 without delays
//   pings      = number of delays
// (rounding half away from zero). A main thread blocked for a long time gives
// one long delay, not many; a block still going on at stop() is measured up
// to the stop through the outstanding ping. Pinging ends by itself after 30 s.
//
//   auto monitor = MainThreadStallMonitor::create();
//   monitor->start();
//   ...
//   if (auto stats = monitor->stop()) use(stats->maxStallMs);
//
// Ownership: always held by std::shared_ptr; the timer and the queued pings
// hold it weakly, so a released monitor gets no further ticks or answers, and
// its timer is cancelled when it is destroyed.
// Thread-safety: thread-safe; one mutex guards all state and is never held
// while posting work or cancelling the timer.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "runtime/Executor.h"
#include "runtime/TimerService.h"

namespace zorel {

class MainThreadStallMonitor : public std::enable_shared_from_this<MainThreadStallMonitor> {
 public:
  struct Stats {
    std::int64_t blockedMs = 0;
    std::int64_t maxStallMs = 0;
    std::int64_t pings = 0;
    bool operator==(const Stats&) const = default;
  };

  static constexpr std::chrono::milliseconds kPingInterval{5};
  static constexpr std::chrono::seconds kMaximumRun{30};

  // Pings the runtime's main actor, ticks on a serial queue over the
  // background pool and reads time from the runtime's timer service.
  static std::shared_ptr<MainThreadStallMonitor> create();
  // The same with explicit parts (tests pass manual executors and timers).
  static std::shared_ptr<MainThreadStallMonitor> create(std::shared_ptr<runtime::Executor> mainActor,
                                                        std::shared_ptr<runtime::Executor> queueTarget,
                                                        std::shared_ptr<runtime::TimerService> timers);

  ~MainThreadStallMonitor();
  MainThreadStallMonitor(const MainThreadStallMonitor&) = delete;
  MainThreadStallMonitor& operator=(const MainThreadStallMonitor&) = delete;

  // Begins pinging; does nothing while running (also after the 30 s
  // self-stop, since the monitor still counts as running then).
  void start();
  // Ends pinging and returns the figures; none when not running.
  std::optional<Stats> stop();

  // The figures of a list of delays in milliseconds.
  static Stats computeStats(const std::vector<double>& delaysMs);

 private:
  struct Timer;  // one armed repeating timer

  MainThreadStallMonitor(std::shared_ptr<runtime::Executor> mainActor, std::shared_ptr<runtime::Executor> queue,
                         std::shared_ptr<runtime::TimerService> timers);

  std::uint64_t nowNanoseconds() const;
  void tick(const std::shared_ptr<Timer>& timer);
  void answer(std::uint64_t sentAt);
  void cancelTimer(const std::shared_ptr<Timer>& timer);
  static void arm(const std::weak_ptr<MainThreadStallMonitor>& weakSelf, const std::shared_ptr<Timer>& timer,
                  runtime::Clock::time_point deadline);

  const std::shared_ptr<runtime::Executor> mainActor_;
  const std::shared_ptr<runtime::Executor> queue_;
  const std::shared_ptr<runtime::TimerService> timers_;

  std::mutex mutex_;  // guards everything below
  bool running_ = false;
  std::optional<std::uint64_t> inFlightSentAt_;  // ns of uptime
  std::vector<double> delaysMs_;
  std::shared_ptr<Timer> timer_;
  std::uint64_t startedAt_ = 0;  // ns of uptime
};

}  // namespace zorel
