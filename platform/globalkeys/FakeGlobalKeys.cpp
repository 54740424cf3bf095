#include "platform/globalkeys/FakeGlobalKeys.h"

namespace zorel::platform {

std::optional<std::string> FakeGlobalKeys::unavailableReason() {
  if (available_) return std::nullopt;
  return std::string(kCannotReadKeyboardMessage);
}

std::unique_ptr<GlobalKeys::Subscription> FakeGlobalKeys::subscribe(Handler handler) {
  if (!available_) return nullptr;
  return dispatcher_.add(std::move(handler));
}

bool FakeGlobalKeys::setEscapeCapture(bool capture) {
  if (!canCaptureEscape_) {
    escapeCaptured_ = false;
    return false;
  }
  escapeCaptured_ = capture;
  return true;
}

void FakeGlobalKeys::key(std::uint16_t evdevCode, bool pressed, double uptime) {
  std::optional<GlobalKeyEvent> event;
  {
    std::lock_guard lock(mutex_);
    event = decoder_.decode(evdevCode, pressed, uptime);
  }
  if (event) dispatcher_.deliver(*event);
}

void FakeGlobalKeys::send(const GlobalKeyEvent& event) { dispatcher_.deliver(event); }

}  // namespace zorel::platform
