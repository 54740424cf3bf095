// Turns key presses and releases of all keyboards (evdev codes) into the
// events of GlobalKeys: a flags-changed event for each modifier key (with the
// raw flags after it), a key-down for every other key pressed. Keyboards are
// merged: a modifier counts as held while any keyboard holds it. Releases of
// ordinary keys produce nothing. Callers drop key repeats before this.
//
// Thread-compatible: one reading thread owns it.
#pragma once

#include "platform/globalkeys/GlobalKeys.h"

#include <cstdint>
#include <map>
#include <optional>

namespace zorel::platform {

class KeyEventDecoder {
 public:
  std::optional<GlobalKeyEvent> decode(std::uint16_t evdevCode, bool pressed, double uptime);
  // Forgets the keys of a keyboard that went away.
  void release(std::uint16_t evdevCode);
  std::uint64_t flags() const;

 private:
  std::map<std::uint16_t, int> held_;  // evdev code -> number of keyboards holding it
};

// Delivers events to subscribers on the main actor. Implementations feed it
// from their reading thread. Thread-safe.
class GlobalKeysDispatcher {
 public:
  GlobalKeysDispatcher();
  std::unique_ptr<GlobalKeys::Subscription> add(GlobalKeys::Handler handler);
  void deliver(const GlobalKeyEvent& event);
  bool hasSubscribers() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace zorel::platform
