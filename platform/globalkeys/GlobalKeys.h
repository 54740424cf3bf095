// System-wide keyboard observation for the dictation hotkeys: modifier
// changes (with the side of the key), non-modifier key-downs, and a capture of
// Escape while a recording runs.
//
// Events carry macOS-style virtual key codes (the shortcut record stores
// them): Super R 54, Super L 55, Shift L 56, Caps Lock 57, Alt L 58, Ctrl L
// 59, Shift R 60, Alt R 61, Ctrl R 62, fn 63, Escape 53, V 9 (KeyCodeMap.h).
// Their raw flags use the layout of the modifier word: generic shift 1<<17,
// control 1<<18, option (Alt) 1<<19, command (Super) 1<<20, function 1<<23,
// and the device side bits in the low 16 bits (command L 0x08 R 0x10, option
// L 0x20 R 0x40, control L 0x01 R 0x2000, shift L 0x02 R 0x04). Timestamps are
// seconds on CLOCK_MONOTONIC (runtime/Uptime.h). Key repeats are never
// reported, and nothing is kept of the keys beyond the event handed over.
//
//   auto sub = keys.subscribe([](const GlobalKeyEvent& e) { ... });  // main actor
//   if (!sub) showNotice(*keys.unavailableReason());
//
// Implementations: EvdevGlobalKeys (read-only /dev/input, never grabbed),
// X11GlobalKeys (XI2 raw events on the root window) and FakeGlobalKeys (tests).
// Thread-safety: implementations are thread-safe; handlers run on the main
// actor, never on the reading thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zorel::platform {

struct GlobalKeyEvent {
  enum class Type { flagsChanged, keyDown };
  Type type = Type::keyDown;
  std::uint16_t keyCode = 0;  // macOS-style virtual key code
  std::uint64_t flags = 0;    // raw modifier flags after the event
  double uptime = 0;          // seconds, CLOCK_MONOTONIC
  bool operator==(const GlobalKeyEvent&) const = default;
};

// The text shown when no key source can observe the keyboard.
inline constexpr const char* kCannotReadKeyboardMessage =
    "Zorel can't read your keyboard. Add your user to the input group and sign in again.";

class GlobalKeys {
 public:
  using Handler = std::function<void(const GlobalKeyEvent&)>;

  // Ends the subscription when destroyed; no handler call starts afterwards.
  class Subscription {
   public:
    virtual ~Subscription() = default;
  };

  virtual ~GlobalKeys() = default;

  // None when the source can observe the keyboard; else why it cannot, in the
  // words shown to the user.
  virtual std::optional<std::string> unavailableReason() = 0;
  // Starts delivering events to `handler` on the main actor; null when the
  // source cannot observe.
  virtual std::unique_ptr<Subscription> subscribe(Handler handler) = 0;
  // Asks that Escape stop reaching other applications (while recording).
  // Returns whether this source can hold Escape back; Escape is reported
  // either way.
  virtual bool setEscapeCapture(bool capture) = 0;
};

}  // namespace zorel::platform

namespace zorel::platform {
// The name our own uinput keyboard (synthetic paste keys) must carry: key
// sources skip a device of this name so that our own keys never look like the
// user's.
inline constexpr const char* kOwnVirtualKeyboardName = "Zorel virtual keyboard";
}  // namespace zorel::platform
