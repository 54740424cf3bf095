#include "audio/AudioExecutor.h"

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <future>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

namespace zorel {

uint64_t hostUptimeNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1'000'000'000ull + static_cast<uint64_t>(ts.tv_nsec);
}

std::shared_ptr<ScheduledWork> AudioExecutor::postRepeating(uint64_t intervalNs, std::function<void()> work) {
  auto handle = std::make_shared<ScheduledWork>();
  // Each run re-arms itself; the shared handle stops the chain.
  auto tick = std::make_shared<std::function<void()>>();
  std::weak_ptr<std::function<void()>> weakTick = tick;
  *tick = [this, intervalNs, work = std::move(work), handle, weakTick]() {
    if (handle->isCancelled()) return;
    work();
    if (handle->isCancelled()) return;
    if (auto next = weakTick.lock()) {
      postAfter(intervalNs, [next] { (*next)(); });
    }
  };
  postAfter(intervalNs, [tick] { (*tick)(); });
  return handle;
}

struct ThreadAudioExecutor::State {
  struct Item {
    uint64_t due;
    uint64_t seq;
    std::function<void()> work;
    std::shared_ptr<ScheduledWork> handle;
    bool operator>(const Item& o) const { return due != o.due ? due > o.due : seq > o.seq; }
  };
  std::string label;
  std::mutex mutex;
  std::condition_variable cv;
  std::priority_queue<Item, std::vector<Item>, std::greater<>> items;  // guarded by mutex
  uint64_t seq = 0;                                                     // guarded by mutex
  bool stopping = false;                                                // guarded by mutex
  std::thread::id workerId;
  std::thread worker;
};

ThreadAudioExecutor::ThreadAudioExecutor(std::string label) : state_(std::make_shared<State>()) {
  state_->label = std::move(label);
  auto state = state_;
  std::promise<void> ready;
  auto readyFuture = ready.get_future();
  state_->worker = std::thread([state, &ready] {
    state->workerId = std::this_thread::get_id();
    ready.set_value();
    std::unique_lock lock(state->mutex);
    while (!state->stopping) {
      if (state->items.empty()) {
        state->cv.wait(lock);
        continue;
      }
      const uint64_t now = hostUptimeNs();
      const uint64_t due = state->items.top().due;
      if (due > now) {
        state->cv.wait_for(lock, std::chrono::nanoseconds(due - now));
        continue;
      }
      State::Item item = std::move(const_cast<State::Item&>(state->items.top()));
      state->items.pop();
      lock.unlock();
      if (!item.handle || !item.handle->isCancelled()) item.work();
      item.work = nullptr;
      lock.lock();
    }
  });
  readyFuture.wait();
}

ThreadAudioExecutor::~ThreadAudioExecutor() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->cv.notify_all();
  if (state_->worker.joinable()) {
    if (isCurrent()) {
      state_->worker.detach();
    } else {
      state_->worker.join();
    }
  }
}

uint64_t ThreadAudioExecutor::uptimeNs() const { return hostUptimeNs(); }

double ThreadAudioExecutor::wallClockSeconds() const {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

void ThreadAudioExecutor::post(std::function<void()> work) { postAfter(0, std::move(work)); }

std::shared_ptr<ScheduledWork> ThreadAudioExecutor::postAfter(uint64_t delayNs, std::function<void()> work) {
  auto handle = std::make_shared<ScheduledWork>();
  const uint64_t now = hostUptimeNs();
  const uint64_t due = delayNs > UINT64_MAX - now ? UINT64_MAX : now + delayNs;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping) return handle;
    state_->items.push(State::Item{due, state_->seq++, std::move(work), handle});
  }
  state_->cv.notify_all();
  return handle;
}

void ThreadAudioExecutor::runSync(const std::function<void()>& work) {
  if (isCurrent()) {
    work();
    return;
  }
  std::promise<void> done;
  auto future = done.get_future();
  post([&work, &done] {
    work();
    done.set_value();
  });
  future.wait();
}

bool ThreadAudioExecutor::isCurrent() const { return std::this_thread::get_id() == state_->workerId; }

const std::string& ThreadAudioExecutor::label() const { return state_->label; }

}  // namespace zorel
