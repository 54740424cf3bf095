// FrontApplication on an X11 display: the front application is the process
// that owns the window the window manager names in _NET_ACTIVE_WINDOW (or,
// with no window manager, the window with the input focus). It watches that
// property on the root window from its own thread and its own xcb connection,
// so it never waits on the Qt event loop and the Qt event loop never waits on
// it.
//
//   auto front = X11FrontApplication::connect();  // null without a display
//
// A window's process comes from the X-Resource extension (the server knows
// the pid of a local client, also one in a Flatpak sandbox), else from the
// window's _NET_WM_PID.
// Thread-safety: thread-safe; activation handlers run on the watcher thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/frontapp/FrontApplication.h"
#include "platform/frontapp/WindowClass.h"

namespace zorel::platform {

class X11FrontApplication final : public FrontApplication {
 public:
  // Connects to `display` (DISPLAY when empty) and starts the watcher thread;
  // null when there is no display to connect to.
  static std::unique_ptr<X11FrontApplication> connect(const std::string& display = {});
  ~X11FrontApplication() override;
  X11FrontApplication(const X11FrontApplication&) = delete;
  X11FrontApplication& operator=(const X11FrontApplication&) = delete;

  std::optional<ProcessId> frontmostProcess() override;
  ActivationSubscription subscribeActivations(ActivationHandler handler) override;

  // The active top-level window; none when no window is active.
  std::optional<std::uint32_t> activeWindow();
  // The process that owns a window; none when it cannot be told.
  std::optional<ProcessId> processOfWindow(std::uint32_t window);
  // WM_CLASS of the process's window (the active one when the process owns
  // it, else its first managed top-level); none without one.
  std::optional<WindowClass> windowClass(ProcessId pid);

 private:
  struct Impl;
  explicit X11FrontApplication(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace zorel::platform
