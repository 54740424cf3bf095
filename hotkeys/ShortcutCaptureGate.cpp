#include "hotkeys/ShortcutCaptureGate.h"

#include "diagnostics/DebugLogger.h"
#include "runtime/Cancellation.h"
#include "runtime/Runtime.h"
#include "runtime/Sleep.h"

#include <cstdio>

namespace zorel {

ShortcutCaptureGate& ShortcutCaptureGate::shared() {
  static std::shared_ptr<ShortcutCaptureGate> gate =
      create(std::chrono::seconds(15), [] { return runtime::suspendAwareTimerService()->now(); }, [] { return false; });
  return *gate;
}

std::shared_ptr<ShortcutCaptureGate> ShortcutCaptureGate::create(std::chrono::nanoseconds idleTimeout,
                                                                 std::function<TimePoint()> now,
                                                                 std::function<bool()> isAppActive) {
  return std::shared_ptr<ShortcutCaptureGate>(
      new ShortcutCaptureGate(idleTimeout, std::move(now), std::move(isAppActive)));
}

ShortcutCaptureGate::ShortcutCaptureGate(std::chrono::nanoseconds idleTimeout, std::function<TimePoint()> now,
                                         std::function<bool()> isAppActive)
    : idleTimeout_(idleTimeout), now_(std::move(now)), isAppActive_(std::move(isAppActive)) {}

ShortcutCaptureGate::~ShortcutCaptureGate() {
  if (expiryTask_) expiryTask_->cancel();
}

bool ShortcutCaptureGate::isCapturing() const {
  if (!listener_ || !deadline_) return false;
  if (!(now_() < *deadline_)) return false;
  return isAppActive_ && isAppActive_();
}

platform::Uuid ShortcutCaptureGate::acquire() {
  const auto token = platform::Uuid::random();
  deadline_ = runtime::saturatingAdd(now_(), idleTimeout_);
  scheduleExpiry(idleTimeout_);
  setListener(token);
  return token;
}

void ShortcutCaptureGate::noteActivity(const platform::Uuid& token) {
  if (listener_ != token) return;
  deadline_ = runtime::saturatingAdd(now_(), idleTimeout_);
  scheduleExpiry(idleTimeout_);
}

void ShortcutCaptureGate::release(const platform::Uuid& token) {
  if (listener_ == token) reset();
}

void ShortcutCaptureGate::handleResignActive() {
  if (!listener_) return;
  reset();
}

void ShortcutCaptureGate::setListener(std::optional<platform::Uuid> value) {
  if (listener_ == value) return;
  listener_ = value;
  // Copy: an observer may add or remove observers.
  auto observers = observers_;
  for (const auto& [id, o] : observers) o();
}

void ShortcutCaptureGate::reset() {
  if (expiryTask_) expiryTask_->cancel();
  expiryTask_.reset();
  deadline_.reset();
  setListener(std::nullopt);
}

void ShortcutCaptureGate::scheduleExpiry(std::chrono::nanoseconds after) {
  if (expiryTask_) expiryTask_->cancel();
  std::weak_ptr<ShortcutCaptureGate> weak = weak_from_this();
  expiryTask_ = runtime::spawnOnMain([weak, after]() -> runtime::Task<void> {
    try {
      co_await runtime::sleepForIncludingSuspend(after);
    } catch (const runtime::CancellationError&) {
    }
    if (runtime::isCancelled()) co_return;
    if (auto self = weak.lock()) self->close();
  });
}

void ShortcutCaptureGate::close() {
  if (!listener_ || !deadline_) return;
  const auto remaining = *deadline_ - now_();
  if (remaining > std::chrono::nanoseconds::zero()) {
    scheduleExpiry(std::chrono::duration_cast<std::chrono::nanoseconds>(remaining));
    return;
  }
  reset();
  DebugLogger::shared().log("Shortcut picker closed after " + durationText(idleTimeout_) + " without a key",
                            DebugLogger::LogLevel::debug, logSource_);
}

std::string ShortcutCaptureGate::durationText(std::chrono::nanoseconds d) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f seconds", std::chrono::duration<double>(d).count());
  return buf;
}

ShortcutCaptureGate::ObserverId ShortcutCaptureGate::observeDidChange(std::function<void()> observer) {
  const auto id = nextObserver_++;
  observers_[id] = std::move(observer);
  return id;
}

void ShortcutCaptureGate::removeObserver(ObserverId id) { observers_.erase(id); }

}  // namespace zorel
