#include "shell/MainWindowActivation.h"

namespace zorel {

std::shared_ptr<WindowHandle> findMainWindow(const ApplicationHandle& application) {
  for (const auto& window : application.windows()) {
    if (!window || window->isPanel()) continue;
    if (!window->isVisible() && !window->isMinimized()) continue;
    if (!window->hasTitleBar()) continue;
    return window;
  }
  return nullptr;
}

void activateMainWindow(const std::function<void()>& opener, const std::shared_ptr<ApplicationHandle>& application,
                        const std::shared_ptr<runtime::Executor>& mainActor) {
  if (auto window = findMainWindow(*application)) {
    if (window->isMinimized()) window->restoreFromMinimized();
    if (application->isHidden()) application->unhide();
    window->makeKeyAndOrderFront();
    application->activate();
    return;
  }
  application->activate();
  if (opener) opener();
  mainActor->post([application] {
    if (auto window = findMainWindow(*application)) window->makeKeyAndOrderFront();
    application->activate();
  });
}

}  // namespace zorel
