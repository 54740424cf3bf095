#pragma once
// A deterministic executor for tests: nothing runs until the test calls
// runPending() or advance(). Several manual executors may share one fake clock,
// standing in for the main actor and the audio queues at once.
//
//   auto clock = std::make_shared<ManualClock>();
//   ManualAudioExecutor main(clock);
//   main.postAfter(40'000'000, [&] { fired = true; });
//   main.advance(40'000'000);   // fired
//
// Thread-compatible: drive it from the test thread; post() and postAfter()
// may be called from other threads (they only queue).
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/AudioExecutor.h"

namespace zorel {

struct ManualClock {
  std::atomic<uint64_t> nowNs{1'000'000'000};
  std::atomic<double> wallSeconds{1'700'000'000.0};
  // Every manual executor sharing this clock, advanced together.
  std::mutex mutex;
  std::vector<class ManualAudioExecutor*> executors;  // guarded by mutex
};

class ManualAudioExecutor final : public AudioExecutor {
 public:
  explicit ManualAudioExecutor(std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>());
  ~ManualAudioExecutor() override;

  uint64_t uptimeNs() const override;
  double wallClockSeconds() const override;
  void post(std::function<void()> work) override;
  std::shared_ptr<ScheduledWork> postAfter(uint64_t delayNs, std::function<void()> work) override;
  void runSync(const std::function<void()>& work) override;
  bool isCurrent() const override;

  // Runs every item that is due now on every executor of the clock, including
  // items they queue meanwhile; returns how many ran.
  size_t runPending();
  // Moves the shared clock forward, running due items in time order.
  void advance(uint64_t ns);
  void advanceSeconds(double s) { advance(static_cast<uint64_t>(s * 1e9)); }
  // Items waiting on this executor (cancelled ones excluded).
  size_t pendingCount() const;

  const std::shared_ptr<ManualClock>& clock() const { return clock_; }

 private:
  struct Item {
    uint64_t due;
    uint64_t seq;
    std::function<void()> work;
    std::shared_ptr<ScheduledWork> handle;
  };
  bool runOneDue(uint64_t limit);
  std::shared_ptr<ManualClock> clock_;
  mutable std::mutex mutex_;
  std::vector<Item> items_;  // guarded by mutex_
  uint64_t seq_ = 0;         // guarded by mutex_
  int depth_ = 0;            // nesting of running items on this executor
};

}  // namespace zorel
