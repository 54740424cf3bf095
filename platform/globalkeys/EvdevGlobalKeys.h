// GlobalKeys over the kernel's input devices: every keyboard under
// /dev/input (event*) is read, never grabbed (EVIOCGRAB is not used, so every
// key still reaches the desktop), with timestamps on CLOCK_MONOTONIC.
// Keyboards plugged in later are picked up (inotify), ones removed are
// dropped with their held keys. Key repeats and our own virtual keyboard are
// ignored. Escape cannot be held back here: it cancels a recording and still
// reaches the focused application.
//
// Reading needs read access to the devices (the "input" group); without it
// unavailableReason() gives the text shown to the user.
//
// One reading thread per instance, started with the first subscription.
// Thread-safe.
#pragma once

#include "platform/globalkeys/GlobalKeys.h"
#include "platform/globalkeys/KeyEventDecoder.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zorel::platform {

class EvdevGlobalKeys : public GlobalKeys {
 public:
  struct Options {
    std::string inputDirectory = "/dev/input";
    // Streams of raw `struct input_event` records read like a keyboard (a
    // pipe in tests); taken over and closed by the instance.
    std::vector<int> extraStreams;
  };

  EvdevGlobalKeys();
  explicit EvdevGlobalKeys(Options options);
  ~EvdevGlobalKeys() override;
  EvdevGlobalKeys(const EvdevGlobalKeys&) = delete;
  EvdevGlobalKeys& operator=(const EvdevGlobalKeys&) = delete;

  std::optional<std::string> unavailableReason() override;
  std::unique_ptr<Subscription> subscribe(Handler handler) override;
  bool setEscapeCapture(bool capture) override;

  // Whether an open device node is a keyboard we should read (not our own
  // virtual keyboard).
  static bool isUserKeyboard(int fd);

 private:
  void ensureReader();
  void run();

  Options options_;
  GlobalKeysDispatcher dispatcher_;
  std::mutex mutex_;  // guards reader_ start
  std::thread reader_;
  int wakeFd_ = -1;
  std::atomic<bool> stop_{false};
};

}  // namespace zorel::platform
