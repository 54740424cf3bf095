// One dictation for a script: starts a recording the way the dictation key
// does, waits until the ordinary pipeline has recognised and cleaned it up,
// and returns the final text. The caller picks the clean-up (as configured,
// the local engine only, or always the AI rewrite) and how long the
// recording may run (5–3600 s, 180 by default). Exposed on the session bus
// by DictationIntentDBusService.
//
//   DictateWithZorelIntent intent(host, sink);
//   std::string text = co_await intent.perform(DictationCleanup::zorelEngine, 60);
//
// The running application is reached through DictationIntentHost, which the
// composition root fills from the settings store, itself, the recording
// service and the hotkey manager.
//
// Main-actor only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "quickactions/IntentDictationSink.h"
#include "runtime/Task.h"
#include "runtime/TimerService.h"

namespace zorel {

enum class DictationCleanup { asConfigured, zorelEngine, ai };
// "asConfigured", "zorelEngine", "ai"; none for anything else.
std::optional<DictationCleanup> dictationCleanupFromRaw(std::string_view raw);

// What the intent needs of the running application. Main-actor only.
class DictationIntentHost {
 public:
  enum class RecordingState { idle, recording, transcribing };
  enum class ModelReadiness { ready, preparing, notPrepared };
  // How the hotkey manager answered a start: running, remembered until the
  // stop in progress ends, or refused (busy, or no voice model downloaded).
  enum class StartOutcome { started, deferred, notStarted };

  virtual ~DictationIntentHost() = default;

  // Settings: onboarding done, the AI rewrite on, its provider usable, and
  // whether an AI or Enhance shortcut of its own is stored.
  virtual bool hasCompletedOnboarding() const = 0;
  virtual bool aiProcessingEnabled() const = 0;
  virtual bool aiProviderConfigured() const = 0;
  virtual bool hasAIOrEnhanceShortcut() const = 0;

  // The composition root: the interface is up and the pipeline exists.
  virtual bool isUIReady() const = 0;
  virtual bool hasTranscriptionProcessor() const = 0;

  // The hotkey manager (absent until the keyboard can be observed) and
  // whether its key monitors are installed.
  virtual bool hasHotkeyManager() const = 0;
  virtual bool hotkeyMonitorsInstalled() const = 0;
  virtual bool hotkeysBusy() const = 0;
  virtual runtime::Task<StartOutcome> startRecording(bool aiMode, bool draft) = 0;
  // Cancels the running recording (kept for undo); nothing without a manager.
  virtual void cancelActiveRecording() = 0;
  virtual void setForceAIProcessing(bool on) = 0;
  virtual void setForceDraftProcessing(bool on) = 0;

  // The recording service.
  virtual RecordingState recordingState() const = 0;
  // Calls `observer` with the current state at once and with every change;
  // the returned function ends the subscription.
  virtual std::function<void()> observeRecordingState(std::function<void(RecordingState)> observer) = 0;
  virtual void refreshPermissionStates() = 0;
  virtual bool microphoneAuthorized() const = 0;
  virtual ModelReadiness currentModelReadiness() const = 0;
};

class DictateWithZorelIntent {
 public:
  static constexpr std::int64_t kDefaultTimeLimit = 180;
  static constexpr std::int64_t kMinTimeLimit = 5;
  static constexpr std::int64_t kMaxTimeLimit = 3600;
  static constexpr std::chrono::seconds kReadinessWait{10};
  static constexpr std::chrono::milliseconds kReadinessPoll{100};

  DictateWithZorelIntent(DictationIntentHost& host, std::shared_ptr<IntentDictationSink> sink);

  // The dictated text, trimmed; IntentDictationError otherwise (a cancelled
  // readiness wait throws runtime::CancellationError).
  runtime::Task<std::string> perform(DictationCleanup cleanup, std::int64_t timeLimit);

  // When the intent last ran (monotonic clock); the reopen handling keeps the
  // main window back within 2 s of it.
  static std::optional<runtime::Clock::time_point> lastInvokedAt();

 private:
  runtime::Task<void> waitUntilReady();
  void checkCanStart();
  runtime::Task<void> startRecording(DictationCleanup cleanup, bool aiMode);

  DictationIntentHost& host_;
  std::shared_ptr<IntentDictationSink> sink_;
};

}  // namespace zorel
