#include "shell/WindowRouter.h"

#include <utility>

#include "shell/MainWindowActivation.h"
#include "shell/QtWindowSystem.h"
#include "runtime/Runtime.h"

namespace zorel {

AppWindowRouter& AppWindowRouter::shared() {
  static AppWindowRouter* const instance = [] {
    auto mainActor = runtime::mainExecutor();
    auto application = std::make_shared<QtApplicationHandle>();
    auto router = create(
        platform::NotificationCenter::defaultCenter(),
        [application, mainActor](const Opener& opener) { activateMainWindow(opener, application, mainActor); },
        mainActor);
    auto* raw = router.get();
    new std::shared_ptr<AppWindowRouter>(std::move(router));  // lives for the whole process
    return raw;
  }();
  return *instance;
}

std::shared_ptr<AppWindowRouter> AppWindowRouter::create(platform::NotificationCenter& center, Activate activate,
                                                         std::shared_ptr<runtime::Executor> mainActor) {
  std::shared_ptr<AppWindowRouter> router(new AppWindowRouter(std::move(activate)));
  std::weak_ptr<AppWindowRouter> weak = router;
  router->subscription_ = center.observe(std::string(app_notification::kOpenMainWindow), nullptr,
                                         platform::NotificationCenter::Delivery::posting,
                                         [weak, mainActor](const platform::Notification&) {
                                           mainActor->post([weak] {
                                             if (auto self = weak.lock()) self->openMainWindow(true);
                                           });
                                         });
  return router;
}

AppWindowRouter::AppWindowRouter(Activate activate) : activate_(std::move(activate)) {}

void AppWindowRouter::openMainWindow(bool allowsSupport) {
  if (!openWindow_) {
    pendingOpen_ = true;
    pendingAllowsSupport_ = allowsSupport;
    return;
  }
  pendingOpen_ = false;
  activate_(openWindow_);
  if (allowsSupport) supportOpeningOpportunity = supportOpeningOpportunity.get() + 1;
}

void AppWindowRouter::openForRequest() {
  if (openWindow_) {
    pendingOpen_ = false;
    activate_(openWindow_);
  } else {
    pendingOpen_ = true;
    pendingAllowsSupport_ = false;
  }
}

void AppWindowRouter::requestPractice(std::optional<LessonID> lesson) {
  practiceRequested = lesson;
  openForRequest();
}

void AppWindowRouter::requestMicrophoneRecovery() {
  microphoneRecoveryRequested = true;
  openForRequest();
}

void AppWindowRouter::requestSettings() {
  settingsRequested = true;
  openForRequest();
}

void AppWindowRouter::requestTranscripts() {
  transcriptsRequested = true;
  openForRequest();
}

void AppWindowRouter::requestHome() {
  homeRequested = true;
  openForRequest();
}

void AppWindowRouter::setWindowOpener(Opener opener) {
  openWindow_ = std::move(opener);
  if (pendingOpen_) openMainWindow(pendingAllowsSupport_);
}

}  // namespace zorel
