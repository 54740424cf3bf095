// In-memory GlobalKeys for tests: the test scripts key events, which reach
// subscribers on the main actor like real ones, and reads back whether Escape
// is captured. Thread-safe.
#pragma once

#include "platform/globalkeys/GlobalKeys.h"
#include "platform/globalkeys/KeyEventDecoder.h"

#include <atomic>
#include <mutex>

namespace zorel::platform {

class FakeGlobalKeys : public GlobalKeys {
 public:
  std::optional<std::string> unavailableReason() override;
  std::unique_ptr<Subscription> subscribe(Handler handler) override;
  bool setEscapeCapture(bool capture) override;

  // Scripts a press or release of an evdev key at the given uptime (seconds),
  // decoded as a keyboard would deliver it.
  void key(std::uint16_t evdevCode, bool pressed, double uptime);
  // Delivers an event as given.
  void send(const GlobalKeyEvent& event);

  void setAvailable(bool available) { available_ = available; }
  void setCanCaptureEscape(bool can) { canCaptureEscape_ = can; }
  bool escapeCaptured() const { return escapeCaptured_; }
  bool hasSubscribers() const { return dispatcher_.hasSubscribers(); }

 private:
  GlobalKeysDispatcher dispatcher_;
  std::mutex mutex_;  // guards decoder_
  KeyEventDecoder decoder_;
  std::atomic<bool> available_{true};
  std::atomic<bool> canCaptureEscape_{true};
  std::atomic<bool> escapeCaptured_{false};
};

}  // namespace zorel::platform
