#pragma once
// An AudioExecutor over a runtime executor and the runtime's timer service:
// how the audio services run on the application's main actor.
//
// Thread-safe.
#include <memory>

#include "audio/AudioExecutor.h"
#include "runtime/Executor.h"
#include "runtime/TimerService.h"

namespace zorel {

class RuntimeAudioExecutor final : public AudioExecutor {
 public:
  RuntimeAudioExecutor(std::shared_ptr<runtime::Executor> executor, std::shared_ptr<runtime::TimerService> timers);

  uint64_t uptimeNs() const override;
  double wallClockSeconds() const override;
  void post(std::function<void()> work) override;
  std::shared_ptr<ScheduledWork> postAfter(uint64_t delayNs, std::function<void()> work) override;
  void runSync(const std::function<void()>& work) override;
  bool isCurrent() const override;

 private:
  std::shared_ptr<runtime::Executor> executor_;
  std::shared_ptr<runtime::TimerService> timers_;
};

// The main actor as an AudioExecutor (runtime::mainExecutor() and the
// runtime's timers), created on first use.
AudioExecutor& mainAudioExecutor();

}  // namespace zorel
