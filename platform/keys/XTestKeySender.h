// KeySender on an X11 display through the XTEST extension, on its own xcb
// connection. "v" is the keycode that gives the keysym v in the active
// keyboard map (so Dvorak pastes too); when the map has no v at all (a
// Cyrillic-only layout), a spare keycode is bound to v while the sender lives.
// The user's own keys and clicks come from XInput 2 raw events of every
// device except the XTEST ones, watched on a thread of its own: our own
// events never count as the user's.
//
//   auto keys = XTestKeySender::connect();  // null without a display or XTEST
//
// Thread-safety: thread-safe.
#pragma once

#include <memory>
#include <string>

#include "platform/keys/KeySender.h"

namespace zorel::platform {

class XTestKeySender final : public KeySender {
 public:
  static std::unique_ptr<XTestKeySender> connect(const std::string& display = {});
  ~XTestKeySender() override;
  XTestKeySender(const XTestKeySender&) = delete;
  XTestKeySender& operator=(const XTestKeySender&) = delete;

  bool post(SyntheticKey key, bool down) override;
  bool modifiersHeld() override;
  bool hardwareModifiersHeld() override;
  std::optional<double> secondsSinceUserInput() override;

 private:
  struct Impl;
  explicit XTestKeySender(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace zorel::platform
