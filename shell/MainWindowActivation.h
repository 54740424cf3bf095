// Finding and bringing up the application's main window.
//
// findMainWindow: the first of the application's windows (in their order)
// that is not a panel (a tool or popup window), is visible or minimised, and
// has a title bar.
// activateMainWindow: shows that window (restoring it when minimised), or,
// when there is none, calls the opener and looks again on the next turn of
// the main actor.
//
// Windows and the application are reached through small interfaces so the
// choice can be tested without a display; QtWindowSystem.h gives the Qt ones.
// Main-thread-only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "runtime/Executor.h"

namespace zorel {

class WindowHandle {
 public:
  virtual ~WindowHandle() = default;
  virtual bool isPanel() const = 0;
  virtual bool isVisible() const = 0;
  virtual bool isMinimized() const = 0;
  virtual bool hasTitleBar() const = 0;
  virtual void restoreFromMinimized() = 0;
  // Raises the window above the others and gives it keyboard focus.
  virtual void makeKeyAndOrderFront() = 0;
};

class ApplicationHandle {
 public:
  virtual ~ApplicationHandle() = default;
  virtual std::vector<std::shared_ptr<WindowHandle>> windows() const = 0;
  virtual bool isHidden() const = 0;
  virtual void unhide() = 0;
  virtual void activate() = 0;
};

std::shared_ptr<WindowHandle> findMainWindow(const ApplicationHandle& application);

// `opener` opens the main window scene (may be empty). The deferred second look
// runs on `mainActor` and keeps `application` alive until then.
void activateMainWindow(const std::function<void()>& opener, const std::shared_ptr<ApplicationHandle>& application,
                        const std::shared_ptr<runtime::Executor>& mainActor);

}  // namespace zorel
