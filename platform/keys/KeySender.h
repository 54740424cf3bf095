// Synthetic key events for pasting, and the state of the user's own keys.
//
//   sender.post(SyntheticKey::control, true);
//   if (sender.post(SyntheticKey::v, true)) ...
//
// Events go to the window with keyboard focus (X11 and uinput cannot address
// a process): callers check the front process before and between events.
// The modifier tests never count Caps Lock or Num Lock.
//
// Implementations: XTestKeySender (X11 XTEST; the user's own input is told
// apart by XInput 2 raw events of devices other than the XTEST one),
// UinputKeySender (opt-in, a virtual keyboard on /dev/uinput) and
// FakeKeySender (tests).
// Thread-safety: implementations are thread-safe.
#pragma once

#include <optional>

namespace zorel::platform {

enum class SyntheticKey { control, shift, v, returnKey };

class KeySender {
 public:
  virtual ~KeySender() = default;
  // False when the event could not be made or sent.
  virtual bool post(SyntheticKey key, bool down) = 0;
  // A modifier (Shift, Control, Alt, Super) is down, synthetic or not.
  virtual bool modifiersHeld() = 0;
  // A modifier is down on a real keyboard.
  virtual bool hardwareModifiersHeld() = 0;
  // Seconds since the user last pressed a key or a mouse button on a real
  // device; none when nothing was seen since the sender started.
  virtual std::optional<double> secondsSinceUserInput() = 0;
};

}  // namespace zorel::platform
