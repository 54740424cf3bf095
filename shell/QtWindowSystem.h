// The Qt forms of the window interfaces of MainWindowActivation.h: windows
// are the application's top-level QWindows; a panel is a tool, popup, tooltip
// or splash window; a window has a title bar unless it is frameless. A Qt
// application has no hidden state of its own, so it is never hidden.
// Main-thread-only; needs a QGuiApplication.
#pragma once

#include "shell/MainWindowActivation.h"

namespace zorel {

class QtApplicationHandle final : public ApplicationHandle {
 public:
  std::vector<std::shared_ptr<WindowHandle>> windows() const override;
  bool isHidden() const override { return false; }
  void unhide() override {}
  // Asks the window system to focus the application's main window, if any.
  void activate() override;
};

}  // namespace zorel
