#include "audio/RuntimeAudioExecutor.h"

#include <chrono>
#include <future>

#include "runtime/Runtime.h"

namespace zorel {

RuntimeAudioExecutor::RuntimeAudioExecutor(std::shared_ptr<runtime::Executor> executor,
                                           std::shared_ptr<runtime::TimerService> timers)
    : executor_(std::move(executor)), timers_(std::move(timers)) {}

uint64_t RuntimeAudioExecutor::uptimeNs() const {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(timers_->now().time_since_epoch()).count());
}

double RuntimeAudioExecutor::wallClockSeconds() const {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

void RuntimeAudioExecutor::post(std::function<void()> work) { executor_->post(runtime::Job(std::move(work))); }

std::shared_ptr<ScheduledWork> RuntimeAudioExecutor::postAfter(uint64_t delayNs, std::function<void()> work) {
  auto handle = std::make_shared<ScheduledWork>();
  if (delayNs == 0) {
    executor_->post(runtime::Job([handle, work = std::move(work)] {
      if (!handle->isCancelled()) work();
    }));
    return handle;
  }
  // The timer only hops to the executor; a cancelled handle skips the work.
  std::weak_ptr<runtime::Executor> weakExecutor = executor_;
  timers_->schedule(std::chrono::nanoseconds(std::min<uint64_t>(delayNs, INT64_MAX)),
                    runtime::Job([weakExecutor, handle, work = std::move(work)]() mutable {
                      if (handle->isCancelled()) return;
                      if (auto executor = weakExecutor.lock())
                        executor->post(runtime::Job([handle, work = std::move(work)] {
                          if (!handle->isCancelled()) work();
                        }));
                    }));
  return handle;
}

void RuntimeAudioExecutor::runSync(const std::function<void()>& work) {
  if (isCurrent()) {
    work();
    return;
  }
  std::promise<void> done;
  auto future = done.get_future();
  executor_->post(runtime::Job([&work, &done] {
    work();
    done.set_value();
  }));
  future.wait();
}

bool RuntimeAudioExecutor::isCurrent() const { return executor_->isCurrent(); }

AudioExecutor& mainAudioExecutor() {
  static RuntimeAudioExecutor* executor = new RuntimeAudioExecutor(runtime::mainExecutor(), runtime::timerService());
  return *executor;
}

}  // namespace zorel
