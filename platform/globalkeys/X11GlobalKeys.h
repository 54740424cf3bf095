// GlobalKeys over the X server: XInput 2 raw key events selected on the root
// window, read on a connection and thread of its own. Raw events arrive
// whatever window has the focus and are never consumed. While a recording
// runs Escape is grabbed on the root window (XGrabKey), so it cancels the
// recording without reaching the focused application; the grab is released
// as soon as the recording ends.
//
// Synthetic keys of the XTEST device are dropped by default (our own paste
// keys come through it); `acceptXTest` keeps them (tests drive the source
// through XTEST).
//
// Thread-safe.
#pragma once

#include "platform/globalkeys/GlobalKeys.h"
#include "platform/globalkeys/KeyEventDecoder.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace zorel::platform {

class X11GlobalKeys : public GlobalKeys {
 public:
  struct Options {
    std::string display;  // empty: $DISPLAY
    bool acceptXTest = false;
  };

  X11GlobalKeys();
  explicit X11GlobalKeys(Options options);
  ~X11GlobalKeys() override;
  X11GlobalKeys(const X11GlobalKeys&) = delete;
  X11GlobalKeys& operator=(const X11GlobalKeys&) = delete;

  std::optional<std::string> unavailableReason() override;
  std::unique_ptr<Subscription> subscribe(Handler handler) override;
  bool setEscapeCapture(bool capture) override;

 private:
  struct Connection;
  bool ensureStarted();
  void run();

  Options options_;
  GlobalKeysDispatcher dispatcher_;
  std::mutex mutex_;  // guards connection_ start and the grab requests
  std::unique_ptr<Connection> connection_;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::atomic<int> wantEscapeGrab_{0};  // 0 no change, 1 grab, 2 ungrab
  int wakeFds_[2] = {-1, -1};
};

}  // namespace zorel::platform
