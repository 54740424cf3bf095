#include "audio/ManualAudioExecutor.h"

#include <algorithm>

namespace zorel {

ManualAudioExecutor::ManualAudioExecutor(std::shared_ptr<ManualClock> clock) : clock_(std::move(clock)) {
  std::lock_guard lock(clock_->mutex);
  clock_->executors.push_back(this);
}

ManualAudioExecutor::~ManualAudioExecutor() {
  std::lock_guard lock(clock_->mutex);
  auto& list = clock_->executors;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

uint64_t ManualAudioExecutor::uptimeNs() const { return clock_->nowNs.load(); }
double ManualAudioExecutor::wallClockSeconds() const { return clock_->wallSeconds.load(); }

void ManualAudioExecutor::post(std::function<void()> work) { postAfter(0, std::move(work)); }

std::shared_ptr<ScheduledWork> ManualAudioExecutor::postAfter(uint64_t delayNs, std::function<void()> work) {
  auto handle = std::make_shared<ScheduledWork>();
  const uint64_t now = uptimeNs();
  const uint64_t due = delayNs > UINT64_MAX - now ? UINT64_MAX : now + delayNs;
  std::lock_guard lock(mutex_);
  items_.push_back(Item{due, seq_++, std::move(work), handle});
  return handle;
}

void ManualAudioExecutor::runSync(const std::function<void()>& work) {
  ++depth_;
  work();
  --depth_;
}

bool ManualAudioExecutor::isCurrent() const { return depth_ > 0; }

bool ManualAudioExecutor::runOneDue(uint64_t limit) {
  Item item;
  {
    std::lock_guard lock(mutex_);
    auto best = items_.end();
    for (auto it = items_.begin(); it != items_.end(); ++it) {
      if (it->due > limit) continue;
      if (best == items_.end() || it->due < best->due || (it->due == best->due && it->seq < best->seq)) best = it;
    }
    if (best == items_.end()) return false;
    item = std::move(*best);
    items_.erase(best);
  }
  if (!item.handle->isCancelled()) {
    ++depth_;
    item.work();
    --depth_;
  }
  return true;
}

size_t ManualAudioExecutor::runPending() {
  size_t count = 0;
  bool ran = true;
  while (ran) {
    ran = false;
    std::vector<ManualAudioExecutor*> all;
    {
      std::lock_guard lock(clock_->mutex);
      all = clock_->executors;
    }
    for (auto* ex : all) {
      while (ex->runOneDue(uptimeNs())) {
        ++count;
        ran = true;
      }
    }
  }
  return count;
}

void ManualAudioExecutor::advance(uint64_t ns) {
  const uint64_t target = uptimeNs() + ns;
  for (;;) {
    runPending();
    // The earliest item due by the target, across the clock's executors.
    uint64_t next = UINT64_MAX;
    {
      std::lock_guard lock(clock_->mutex);
      for (auto* ex : clock_->executors) {
        std::lock_guard itemsLock(ex->mutex_);
        for (const auto& it : ex->items_)
          if (!it.handle->isCancelled() && it.due <= target) next = std::min(next, it.due);
      }
    }
    if (next == UINT64_MAX) break;
    if (next > uptimeNs()) {
      const double dt = static_cast<double>(next - uptimeNs()) / 1e9;
      clock_->nowNs.store(next);
      clock_->wallSeconds.store(clock_->wallSeconds.load() + dt);
    }
  }
  if (target > uptimeNs()) {
    const double dt = static_cast<double>(target - uptimeNs()) / 1e9;
    clock_->nowNs.store(target);
    clock_->wallSeconds.store(clock_->wallSeconds.load() + dt);
  }
  runPending();
}

size_t ManualAudioExecutor::pendingCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<size_t>(
      std::count_if(items_.begin(), items_.end(), [](const Item& i) { return !i.handle->isCancelled(); }));
}

}  // namespace zorel
