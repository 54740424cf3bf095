#include "diagnostics/MainThreadStallMonitor.h"

#include <atomic>
#include <cmath>
#include <utility>

#include "runtime/Runtime.h"
#include "runtime/SerialExecutor.h"

namespace zorel {

namespace {

constexpr std::uint64_t kMaximumRunNs = 30'000'000'000ULL;

double delayMs(std::uint64_t sentAt, std::uint64_t now) {
  return now > sentAt ? static_cast<double>(now - sentAt) / 1'000'000.0 : 0.0;
}

}  // namespace

// A repeating timer built from one-shot timer-service timers: each firing
// posts a tick to the monitor's queue and re-arms for the next period.
struct MainThreadStallMonitor::Timer {
  std::mutex mutex;  // guards id and cancelled
  runtime::TimerService::TimerId id = 0;
  bool cancelled = false;
};

std::shared_ptr<MainThreadStallMonitor> MainThreadStallMonitor::create() {
  return create(runtime::mainExecutor(), runtime::backgroundExecutor(), runtime::timerService());
}

std::shared_ptr<MainThreadStallMonitor> MainThreadStallMonitor::create(
    std::shared_ptr<runtime::Executor> mainActor, std::shared_ptr<runtime::Executor> queueTarget,
    std::shared_ptr<runtime::TimerService> timers) {
  auto queue = std::make_shared<runtime::SerialExecutor>(std::move(queueTarget), "com.tolqa.zorel2.main-stall-monitor");
  return std::shared_ptr<MainThreadStallMonitor>(
      new MainThreadStallMonitor(std::move(mainActor), std::move(queue), std::move(timers)));
}

MainThreadStallMonitor::MainThreadStallMonitor(std::shared_ptr<runtime::Executor> mainActor,
                                               std::shared_ptr<runtime::Executor> queue,
                                               std::shared_ptr<runtime::TimerService> timers)
    : mainActor_(std::move(mainActor)), queue_(std::move(queue)), timers_(std::move(timers)) {}

MainThreadStallMonitor::~MainThreadStallMonitor() {
  std::shared_ptr<Timer> timer;
  {
    std::lock_guard lock(mutex_);
    timer = std::move(timer_);
  }
  cancelTimer(timer);
}

std::uint64_t MainThreadStallMonitor::nowNanoseconds() const {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(timers_->now().time_since_epoch()).count());
}

void MainThreadStallMonitor::cancelTimer(const std::shared_ptr<Timer>& timer) {
  if (!timer) return;
  runtime::TimerService::TimerId id = 0;
  {
    std::lock_guard lock(timer->mutex);
    timer->cancelled = true;
    id = timer->id;
  }
  if (id != 0) timers_->cancel(id);
}

void MainThreadStallMonitor::arm(const std::weak_ptr<MainThreadStallMonitor>& weakSelf,
                                 const std::shared_ptr<Timer>& timer, runtime::Clock::time_point deadline) {
  auto self = weakSelf.lock();
  if (!self) return;
  std::lock_guard lock(timer->mutex);
  if (timer->cancelled) return;
  const auto delay = std::max(std::chrono::nanoseconds::zero(), deadline - self->timers_->now());
  std::weak_ptr<Timer> weakTimer = timer;
  timer->id = self->timers_->schedule(delay, [weakSelf, weakTimer, deadline] {
    // Runs on the timer thread: only hop to the monitor's queue.
    auto monitor = weakSelf.lock();
    auto t = weakTimer.lock();
    if (!monitor || !t) return;
    monitor->queue_->post([weakSelf, t, deadline] {
      if (auto m = weakSelf.lock()) {
        m->tick(t);
        // Periods missed while the queue was late are skipped, not replayed.
        auto next = deadline + kPingInterval;
        const auto now = m->timers_->now();
        if (next <= now) next += ((now - next) / kPingInterval + 1) * kPingInterval;
        arm(weakSelf, t, next);
      }
    });
  });
}

void MainThreadStallMonitor::start() {
  auto timer = std::make_shared<Timer>();
  {
    std::lock_guard lock(mutex_);
    if (running_ || timer_) return;  // the new timer is dropped unarmed
    startedAt_ = nowNanoseconds();
    running_ = true;
    inFlightSentAt_.reset();
    delaysMs_.clear();
    timer_ = timer;
  }
  arm(weak_from_this(), timer, timers_->now());
}

void MainThreadStallMonitor::tick(const std::shared_ptr<Timer>& timer) {
  const std::uint64_t now = nowNanoseconds();
  std::shared_ptr<Timer> expired;
  bool sendPing = false;
  {
    std::lock_guard lock(mutex_);
    if (timer_ != timer) return;  // a stopped or replaced timer's late tick
    if (now > startedAt_ && now - startedAt_ > kMaximumRunNs) {
      expired = std::move(timer_);
    } else if (running_ && !inFlightSentAt_) {
      inFlightSentAt_ = now;
      sendPing = true;
    }
  }
  cancelTimer(expired);
  if (sendPing) {
    std::weak_ptr<MainThreadStallMonitor> weakSelf = weak_from_this();
    mainActor_->post([weakSelf, now] {
      if (auto self = weakSelf.lock()) self->answer(now);
    });
  }
}

void MainThreadStallMonitor::answer(std::uint64_t sentAt) {
  const double delay = delayMs(sentAt, nowNanoseconds());
  std::lock_guard lock(mutex_);
  if (inFlightSentAt_ != sentAt) return;
  inFlightSentAt_.reset();
  if (running_) delaysMs_.push_back(delay);
}

std::optional<MainThreadStallMonitor::Stats> MainThreadStallMonitor::stop() {
  std::shared_ptr<Timer> timer;
  std::optional<std::vector<double>> delays;
  {
    std::lock_guard lock(mutex_);
    timer = std::move(timer_);
    if (running_) {
      running_ = false;
      delays = delaysMs_;
      if (inFlightSentAt_) delays->push_back(delayMs(*inFlightSentAt_, nowNanoseconds()));
    }
  }
  cancelTimer(timer);
  if (!delays) return std::nullopt;
  return computeStats(*delays);
}

MainThreadStallMonitor::Stats MainThreadStallMonitor::computeStats(const std::vector<double>& delaysMs) {
  double blocked = 0;
  double maximum = 0;
  for (double d : delaysMs) {
    if (d >= 2) blocked += d - 2;
    maximum = std::max(maximum, d);
  }
  return Stats{std::llround(blocked), delaysMs.empty() ? 0 : std::llround(maximum),
               static_cast<std::int64_t>(delaysMs.size())};
}

}  // namespace zorel
