// The one way other parts open the main window on a page. The router
// publishes one request per destination, which the main window's views read
// and clear (each request is one-shot), and holds the scene's window opener
// once a view has handed it over; an open asked for before that is remembered
// and carried out when the opener arrives (the last request's allows-support
// flag wins).
//
//   AppWindowRouter::shared().requestSettings();        // settings tab, window up
//   AppWindowRouter::shared().openMainWindow(true);     // may count a support chance
//
// The router observes the notification "openMainWindow" and opens with
// allows-support true.
// Main-thread-only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "ui/LessonID.h"
#include "diagnostics/Published.h"
#include "platform/notifications/NotificationCenter.h"
#include "runtime/Executor.h"

namespace zorel {

// The application's custom notification names.
namespace app_notification {
inline constexpr std::string_view kOpenMainWindow = "openMainWindow";
inline constexpr std::string_view kOpenSettings = "openSettings";
inline constexpr std::string_view kOnboardingReset = "OnboardingReset";
// User info "uid": the device's unique identifier (std::string).
inline constexpr std::string_view kPreferredInputDeviceDisconnected = "preferredInputDeviceDisconnected";
}  // namespace app_notification

class AppWindowRouter : public std::enable_shared_from_this<AppWindowRouter> {
 public:
  using Opener = std::function<void()>;
  // Carries out an open with the stored opener.
  using Activate = std::function<void(const Opener&)>;

  // Created on first use on the main thread: observes the default centre and
  // activates through the Qt window system.
  static AppWindowRouter& shared();

  static std::shared_ptr<AppWindowRouter> create(platform::NotificationCenter& center, Activate activate,
                                                 std::shared_ptr<runtime::Executor> mainActor);

  Published<bool> microphoneRecoveryRequested{false};
  Published<bool> settingsRequested{false};
  Published<bool> transcriptsRequested{false};
  Published<bool> homeRequested{false};
  Published<std::optional<LessonID>> practiceRequested{std::nullopt};
  Published<std::int64_t> supportOpeningOpportunity{0};

  void openMainWindow(bool allowsSupport);
  void requestPractice(std::optional<LessonID> lesson);
  void requestMicrophoneRecovery();
  void requestSettings();
  void requestTranscripts();
  void requestHome();

  // Stores the scene's opener (a later one replaces it) and carries out a
  // pending open.
  void setWindowOpener(Opener opener);

  bool hasOpener() const { return static_cast<bool>(openWindow_); }
  bool isOpenPending() const { return pendingOpen_; }
  bool pendingAllowsSupport() const { return pendingAllowsSupport_; }

 private:
  AppWindowRouter(Activate activate);
  // Opens without counting a support chance (pending with allows-support false).
  void openForRequest();

  bool pendingAllowsSupport_ = true;
  Opener openWindow_;
  bool pendingOpen_ = false;
  platform::NotificationCenter::Token subscription_;
  Activate activate_;
};

}  // namespace zorel
