#pragma once
// The serial execution contexts of the audio services: the main actor, the
// capture engine host's queue, the capture processing queue and the output
// ducker's queue. Each is a serial executor with a monotonic clock and
// cancellable delayed work, so the services can be driven by a manual
// executor with a fake clock in tests and by real threads in the application.
//
//   auto work = executor.postAfter(40'000'000, [] { ... });   // 40 ms
//   work->cancel();
//
// Thread-safe: every member may be called from any thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zorel {

// A handle on delayed or repeating work. Cancelling is idempotent; cancelled
// work never starts afterwards (work already running finishes).
class ScheduledWork {
 public:
  void cancel() { cancelled_.store(true, std::memory_order_release); }
  bool isCancelled() const { return cancelled_.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> cancelled_{false};
};

class AudioExecutor {
 public:
  virtual ~AudioExecutor() = default;

  // Monotonic uptime, nanoseconds. All executors of one process (or of one
  // test) share the clock.
  virtual uint64_t uptimeNs() const = 0;
  // Wall-clock seconds since the Unix epoch.
  virtual double wallClockSeconds() const = 0;

  virtual void post(std::function<void()> work) = 0;
  virtual std::shared_ptr<ScheduledWork> postAfter(uint64_t delayNs, std::function<void()> work) = 0;
  // Runs `work` every intervalNs (first run after one interval) until cancelled.
  virtual std::shared_ptr<ScheduledWork> postRepeating(uint64_t intervalNs, std::function<void()> work);

  // Runs `work` on the executor and waits for it. Called on the executor
  // itself it runs inline.
  virtual void runSync(const std::function<void()>& work) = 0;
  virtual bool isCurrent() const = 0;
};

// A real serial executor: one worker thread with a timed queue.
class ThreadAudioExecutor final : public AudioExecutor {
 public:
  explicit ThreadAudioExecutor(std::string label);
  ~ThreadAudioExecutor() override;  // drops pending work, joins the thread

  uint64_t uptimeNs() const override;
  double wallClockSeconds() const override;
  void post(std::function<void()> work) override;
  std::shared_ptr<ScheduledWork> postAfter(uint64_t delayNs, std::function<void()> work) override;
  void runSync(const std::function<void()>& work) override;
  bool isCurrent() const override;

  const std::string& label() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Monotonic uptime of the host clock (CLOCK_MONOTONIC), nanoseconds.
uint64_t hostUptimeNs();

}  // namespace zorel
