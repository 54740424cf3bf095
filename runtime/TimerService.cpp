#include "runtime/TimerService.h"

namespace zorel::runtime {

Clock::time_point saturatingAdd(Clock::time_point from, std::chrono::nanoseconds delay) {
  if (delay <= std::chrono::nanoseconds::zero()) return from;
  const auto room = Clock::time_point::max() - from;
  if (delay >= room) return Clock::time_point::max();
  return from + std::chrono::duration_cast<Clock::duration>(delay);
}

ThreadTimerService::ThreadTimerService() : thread_([this] { loop(); }) {}

ThreadTimerService::~ThreadTimerService() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

Clock::time_point ThreadTimerService::now() const { return Clock::now(); }

TimerService::TimerId ThreadTimerService::schedule(std::chrono::nanoseconds delay, Job callback) {
  const auto due = saturatingAdd(Clock::now(), delay);
  TimerId id;
  bool earliest;
  {
    std::lock_guard lock(mutex_);
    id = nextId_++;
    earliest = timers_.empty() || due < timers_.begin()->first;
    timers_.emplace(due, std::make_pair(id, std::move(callback)));
    deadlines_.emplace(id, due);
  }
  if (earliest) wake_.notify_all();
  return id;
}

bool ThreadTimerService::cancel(TimerId id) {
  Job dropped;  // destroyed outside the lock: it may own anything
  std::lock_guard lock(mutex_);
  auto d = deadlines_.find(id);
  if (d == deadlines_.end()) return false;
  auto [first, last] = timers_.equal_range(d->second);
  for (auto it = first; it != last; ++it) {
    if (it->second.first == id) {
      dropped = std::move(it->second.second);
      timers_.erase(it);
      break;
    }
  }
  deadlines_.erase(d);
  return true;
}

void ThreadTimerService::loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stopping_) return;
    if (timers_.empty()) {
      wake_.wait(lock);
      continue;
    }
    auto first = timers_.begin();
    if (first->first > Clock::now()) {
      // wait_until with time_point::max() overflows inside some library
      // versions; an hour at a time is plenty for "far away".
      auto until = first->first;
      auto cap = Clock::now() + std::chrono::hours(1);
      wake_.wait_until(lock, until < cap ? until : cap);
      continue;
    }
    Job job = std::move(first->second.second);
    deadlines_.erase(first->second.first);
    timers_.erase(first);
    lock.unlock();
    job();
    job = Job();
    lock.lock();
  }
}

ManualTimerService::ManualTimerService() : now_(Clock::time_point() + std::chrono::hours(1000)) {}

Clock::time_point ManualTimerService::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

TimerService::TimerId ManualTimerService::schedule(std::chrono::nanoseconds delay, Job callback) {
  std::lock_guard lock(mutex_);
  const auto due = saturatingAdd(now_, delay);
  TimerId id = nextId_++;
  timers_.emplace(due, std::make_pair(id, std::move(callback)));
  deadlines_.emplace(id, due);
  return id;
}

bool ManualTimerService::cancel(TimerId id) {
  Job dropped;
  std::lock_guard lock(mutex_);
  auto d = deadlines_.find(id);
  if (d == deadlines_.end()) return false;
  auto [first, last] = timers_.equal_range(d->second);
  for (auto it = first; it != last; ++it) {
    if (it->second.first == id) {
      dropped = std::move(it->second.second);
      timers_.erase(it);
      break;
    }
  }
  deadlines_.erase(d);
  return true;
}

bool ManualTimerService::fireNextDue(Clock::time_point limit) {
  Job job;
  {
    std::lock_guard lock(mutex_);
    if (timers_.empty()) return false;
    auto first = timers_.begin();
    if (first->first > limit) return false;
    if (first->first > now_) now_ = first->first;
    job = std::move(first->second.second);
    deadlines_.erase(first->second.first);
    timers_.erase(first);
  }
  job();
  return true;
}

std::size_t ManualTimerService::advance(std::chrono::nanoseconds by) {
  const auto target = saturatingAdd(now(), by);
  std::size_t fired = 0;
  while (fireNextDue(target)) ++fired;
  std::lock_guard lock(mutex_);
  if (target > now_) now_ = target;
  return fired;
}

std::optional<Clock::time_point> ManualTimerService::nextDeadline() const {
  std::lock_guard lock(mutex_);
  if (timers_.empty()) return std::nullopt;
  return timers_.begin()->first;
}

std::size_t ManualTimerService::pendingCount() const {
  std::lock_guard lock(mutex_);
  return timers_.size();
}

}  // namespace zorel::runtime
