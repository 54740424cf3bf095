#include "runtime/TimerService.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <system_error>
#include <tuple>

namespace zorel::runtime {

Clock::time_point saturatingAdd(Clock::time_point from, std::chrono::nanoseconds delay) {
  if (delay <= std::chrono::nanoseconds::zero()) return from;
  const auto room = Clock::time_point::max() - from;
  if (delay >= room) return Clock::time_point::max();
  return from + std::chrono::duration_cast<Clock::duration>(delay);
}

namespace detail {

std::pair<TimerService::TimerId, bool> TimerQueue::add(Clock::time_point due, Job callback) {
  const TimerService::TimerId id = nextId_++;
  const bool earliest = timers_.empty() || due < timers_.begin()->first;
  timers_.emplace(due, std::make_pair(id, std::move(callback)));
  deadlines_.emplace(id, due);
  return {id, earliest};
}

bool TimerQueue::remove(TimerService::TimerId id, Job& dropped) {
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

std::optional<Clock::time_point> TimerQueue::nextDeadline() const {
  if (timers_.empty()) return std::nullopt;
  return timers_.begin()->first;
}

Job TimerQueue::takeFirst() {
  auto first = timers_.begin();
  Job job = std::move(first->second.second);
  deadlines_.erase(first->second.first);
  timers_.erase(first);
  return job;
}

TimerService::TimerId ThreadedTimerService::schedule(std::chrono::nanoseconds delay, Job callback) {
  const auto due = saturatingAdd(now(), delay);
  TimerId id;
  bool earliest;
  {
    std::lock_guard lock(mutex_);
    std::tie(id, earliest) = queue_.add(due, std::move(callback));
  }
  if (earliest) wakeLoop();
  return id;
}

bool ThreadedTimerService::cancel(TimerId id) {
  Job dropped;  // destroyed outside the lock: it may own anything
  std::lock_guard lock(mutex_);
  return queue_.remove(id, dropped);
}

}  // namespace detail

ThreadTimerService::ThreadTimerService() : thread_([this] { loop(); }) {}

ThreadTimerService::~ThreadTimerService() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wakeLoop();
  thread_.join();
}

Clock::time_point ThreadTimerService::now() const { return Clock::now(); }

void ThreadTimerService::wakeLoop() { wake_.notify_all(); }

void ThreadTimerService::loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stopping_) return;
    const auto next = queue_.nextDeadline();
    if (!next) {
      wake_.wait(lock);
      continue;
    }
    if (*next > Clock::now()) {
      // wait_until with time_point::max() overflows inside some library
      // versions; an hour at a time is plenty for "far away".
      auto until = *next;
      auto cap = Clock::now() + std::chrono::hours(1);
      wake_.wait_until(lock, until < cap ? until : cap);
      continue;
    }
    Job job = queue_.takeFirst();
    lock.unlock();
    job();
    job = Job();
    lock.lock();
  }
}

namespace {

timespec toTimespec(Clock::time_point t) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

void drain(int fd) {
  std::uint64_t count;
  while (::read(fd, &count, sizeof count) > 0) {
  }
}

}  // namespace

BootClockTimerService::BootClockTimerService() {
  timerFd_ = ::timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC | TFD_NONBLOCK);
  if (timerFd_ < 0) throw std::system_error(errno, std::generic_category(), "timerfd_create(CLOCK_BOOTTIME)");
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) {
    const int error = errno;
    ::close(timerFd_);
    throw std::system_error(error, std::generic_category(), "eventfd");
  }
  thread_ = std::thread([this] { loop(); });
}

BootClockTimerService::~BootClockTimerService() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wakeLoop();
  thread_.join();
  ::close(timerFd_);
  ::close(wakeFd_);
}

Clock::time_point BootClockTimerService::now() const {
  timespec ts{};
  ::clock_gettime(CLOCK_BOOTTIME, &ts);
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
      std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec)));
}

void BootClockTimerService::wakeLoop() {
  const std::uint64_t one = 1;
  // Only fails when the counter is about to overflow, which still wakes the loop.
  [[maybe_unused]] auto written = ::write(wakeFd_, &one, sizeof one);
}

void BootClockTimerService::loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stopping_) return;
    const auto next = queue_.nextDeadline();
    if (next && *next <= now()) {
      Job job = queue_.takeFirst();
      lock.unlock();
      job();
      job = Job();
      lock.lock();
      continue;
    }
    // Arm the timer for the earliest deadline (an hour at most, so that an
    // enormous delay never reaches the kernel's limits), or disarm it.
    itimerspec spec{};
    if (next) {
      const auto cap = now() + std::chrono::hours(1);
      spec.it_value = toTimespec(*next < cap ? *next : cap);
    }
    ::timerfd_settime(timerFd_, TFD_TIMER_ABSTIME, &spec, nullptr);
    lock.unlock();
    // A timer scheduled from here on writes the eventfd, so poll returns at once.
    pollfd fds[2] = {{timerFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    while (::poll(fds, 2, -1) < 0 && errno == EINTR) {
    }
    drain(timerFd_);
    drain(wakeFd_);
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
  return queue_.add(saturatingAdd(now_, delay), std::move(callback)).first;
}

bool ManualTimerService::cancel(TimerId id) {
  Job dropped;
  std::lock_guard lock(mutex_);
  return queue_.remove(id, dropped);
}

bool ManualTimerService::fireNextDue(Clock::time_point limit) {
  Job job;
  {
    std::lock_guard lock(mutex_);
    const auto next = queue_.nextDeadline();
    if (!next || *next > limit) return false;
    if (*next > now_) now_ = *next;
    job = queue_.takeFirst();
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
  return queue_.nextDeadline();
}

std::size_t ManualTimerService::pendingCount() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

}  // namespace zorel::runtime
