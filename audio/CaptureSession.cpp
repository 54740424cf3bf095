#include "audio/CaptureSession.h"

#include <cassert>
#include <cstdio>
#include <random>

namespace zorel {

std::string makeUuid() {
  thread_local std::mt19937_64 rng{std::random_device{}()};
  uint64_t hi = rng(), lo = rng();
  hi = (hi & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;
  lo = (lo & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(hi >> 32),
                static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>(hi & 0xFFFF),
                static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFull));
  return buf;
}

bool CaptureSessionToken::isCurrent(const std::string& sessionID) const {
  std::lock_guard lock(mutex_);
  return value_.has_value() && *value_ == sessionID;
}

void CaptureSessionToken::set(std::optional<std::string> value) {
  std::lock_guard lock(mutex_);
  value_ = std::move(value);
}

CaptureDrainTimer::CaptureDrainTimer(AudioExecutor& queue, uint64_t intervalNs)
    : queue_(queue), intervalNs_(intervalNs) {}

CaptureDrainTimer::~CaptureDrainTimer() {
  if (timer_) timer_->cancel();
}

bool CaptureDrainTimer::start(const std::string& sessionID, std::shared_ptr<CaptureSessionToken> token,
                              std::function<void()> handler) {
  assert(queue_.isCurrent());
  if (!token->isCurrent(sessionID)) return false;
  if (timer_ && sessionID_ == sessionID) return true;
  stop();
  sessionID_ = sessionID;
  timer_ = queue_.postRepeating(intervalNs_, [sessionID, token, handler = std::move(handler)] {
    if (token->isCurrent(sessionID)) handler();
  });
  return true;
}

void CaptureDrainTimer::stop() {
  assert(queue_.isCurrent());
  if (timer_) timer_->cancel();
  timer_.reset();
  sessionID_.reset();
}

}  // namespace zorel
