#include "shell/QtWindowSystem.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

namespace zorel {

namespace {

class QtWindowHandle final : public WindowHandle {
 public:
  explicit QtWindowHandle(QWindow* window) : window_(window) {}

  bool isPanel() const override {
    if (!window_) return true;
    const Qt::WindowType type = window_->type();
    return type == Qt::Tool || type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen;
  }
  bool isVisible() const override { return window_ && window_->isVisible() && !isMinimized(); }
  bool isMinimized() const override { return window_ && (window_->windowStates() & Qt::WindowMinimized); }
  bool hasTitleBar() const override { return window_ && !(window_->flags() & Qt::FramelessWindowHint); }
  void restoreFromMinimized() override {
    if (window_) window_->setWindowStates(window_->windowStates() & ~Qt::WindowMinimized);
  }
  void makeKeyAndOrderFront() override {
    if (!window_) return;
    window_->show();
    window_->raise();
    window_->requestActivate();
  }

 private:
  QPointer<QWindow> window_;  // the window may close under us
};

}  // namespace

std::vector<std::shared_ptr<WindowHandle>> QtApplicationHandle::windows() const {
  std::vector<std::shared_ptr<WindowHandle>> out;
  for (QWindow* window : QGuiApplication::topLevelWindows()) out.push_back(std::make_shared<QtWindowHandle>(window));
  return out;
}

void QtApplicationHandle::activate() {
  if (auto window = findMainWindow(*this)) window->makeKeyAndOrderFront();
}

}  // namespace zorel
