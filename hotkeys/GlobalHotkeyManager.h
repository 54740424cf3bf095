// The one object that turns the keyboard into dictation. It holds three
// single-modifier shortcuts (Dictate, Draft, Enhance), follows modifier
// changes system-wide through a flags monitor over the key source, owns the
// command tap (Escape, paste-last, chord keys), tells a hold from a quick tap
// and from a key chord, and starts and stops recordings through the recording
// service: a quick tap (under 0.4 s) toggles hands-free recording, a hold
// records until release plus a short hot tail, Escape cancels and keeps the
// recording for one undo.
//
//   auto manager = GlobalHotkeyManager::create(env, settings.hotkeyShortcut());
//   manager->stopAndProcessCallback = [&]() -> runtime::Task<void> { co_await processor.processStop(); };
//   if (!manager->arm(dictate, draft, enhance)) log(*manager->lastShortcutValidationError());
//
// Work that can be overtaken (a start, a stop, a monitor handler) carries the
// lifecycle generation and does nothing once it changed. Create it with
// create(); its tasks hold it weakly. Main-thread only.
#pragma once

#include "diagnostics/DictationLatencyTrace.h"
#include "hotkeys/HotkeyCommandEventTap.h"
#include "hotkeys/ModifierHotkey.h"
#include "hotkeys/OverlayControlDelegate.h"
#include "hotkeys/ShortcutCaptureGate.h"
#include "platform/globalkeys/GlobalKeys.h"
#include "platform/persistence/Uuid.h"
#include "processing/RecordingAIIntent.h"
#include "runtime/Task.h"
#include "settings/HotkeyShortcut.h"
#include "transcription/ASRServiceProtocol.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zorel {

class SettingsStore;

enum class HotkeyKind { regular, ai, enhance };
std::string_view rawValue(HotkeyKind kind);

class GlobalHotkeyManager : public std::enable_shared_from_this<GlobalHotkeyManager> {
 public:
  enum class RecordingPhase { idle, starting, recording, stopping };
  enum class ActionResult { executed, deferred, skipped };
  static std::string_view rawValue(RecordingPhase phase);
  static std::string_view rawValue(ActionResult result);

  struct ChordablePress {
    double start = 0;                 // uptime of the press that started a recording
    std::optional<double> latchedAt;  // uptime of its quick-tap release
  };

  struct CancelledRecording {
    platform::Uuid id;
    bool forceAIProcessing = false;
    bool forceDraftProcessing = false;
    std::optional<RecordingAIIntent> aiIntent;
  };

  // The app intent's dictation sink, as the start path reads it.
  struct IntentSinkState {
    bool isStartingWithoutResult = false;  // its own recording is starting
    bool skipsAI = false;
  };

  enum class EducationEvent { handsFreeStarted, longHoldRecording };

  // Collaborators, injected; the composition root passes the real ones.
  struct Environment {
    std::shared_ptr<platform::GlobalKeys> keys;          // required
    ASRServiceProtocol* asr = nullptr;                   // required
    SettingsStore* settings = nullptr;                   // required
    ShortcutCaptureGate* captureGate = nullptr;          // the shared gate when null
    DictationLatencyTrace* trace = nullptr;              // the shared trace when null
    double quickTapThreshold = 0.4;
    std::function<bool()> isAccessibilityTrusted;        // the key source can observe, when unset
    std::function<bool()> isAIProcessingEnabled;         // defaults read the settings store
    std::function<bool()> isDraftAvailable;
    std::function<bool()> isEnhanceProviderReady;
    std::function<bool()> screenCaptureAccess;           // for the default isDraftAvailable
    std::function<runtime::Task<void>()> waitForUIReady; // returns at once when unset
    std::function<void(bool hold, double seconds)> noteHotkeyActivity;
    std::function<void(const std::string& reason)> cancelWarmups;
    std::function<void(EducationEvent)> postEducation;
    std::function<void()> openMicrophoneRecovery;
    std::function<void(const std::string& title, const std::string& message)> showAlert;
    std::function<void(std::optional<std::int32_t> pid, bool assistant)> beginContextSession;
    std::function<void()> endContextSession;
    std::function<void()> warmUpChatGPT;
    std::function<void(const std::string& baseURL)> prewarmProvider;
    std::function<void(bool shortIdle)> prewarmCues;
    std::function<void(const std::string& identifier, const std::string& soundName)> playStartCue;
    std::function<void(const std::string& identifier, const std::string& soundName)> playStopCue;
    std::function<IntentSinkState()> intentSink;
    std::function<void()> pasteLastTranscription;
    std::function<double()> uptime;                      // CLOCK_MONOTONIC seconds when unset
    // Makes the command tap; the default registers a HotkeyCommandEventTap
    // over `keys` (none when the source cannot observe).
    std::function<std::unique_ptr<HotkeyCommandEventTap>()> makeCommandTap;
  };

  static std::shared_ptr<GlobalHotkeyManager> create(Environment env, HotkeyShortcut shortcut);
  ~GlobalHotkeyManager();

  // Hooks wired by the composition root.
  std::function<runtime::Task<void>()> stopAndProcessCallback;
  std::function<runtime::Task<void>(platform::Uuid)> undoCancelProcessCallback;
  std::weak_ptr<OverlayControlDelegate> overlayDelegate;

  RecordingPhase recordingPhase() const;
  bool isArmed() const { return flagsMonitor_ != nullptr && commandTap_ != nullptr; }
  const std::optional<std::string>& lastShortcutValidationError() const { return lastShortcutValidationError_; }

  // Configuration and lifecycle.
  bool configure(const HotkeyShortcut& dictate, std::optional<HotkeyShortcut> draft,
                 std::optional<HotkeyShortcut> enhance);
  bool arm(const HotkeyShortcut& dictate, std::optional<HotkeyShortcut> draft, std::optional<HotkeyShortcut> enhance);
  bool rearm();
  std::optional<platform::Uuid> suspendForSleep();
  void teardown();
  bool syncCommandTap();
  void applyShortcutCaptureGate();

  // Keys.
  void installFlagsMonitors();
  void removeFlagsMonitors();
  void handleFlagsChanged(std::uint16_t keyCode, std::uint64_t flags, double timestamp);
  void handleHotkeyPress(HotkeyKind kind, std::uint64_t flags, double timestamp);
  void handleHotkeyRelease(HotkeyKind kind, double timestamp);
  void handleChordKey(double uptime);
  std::optional<double> chordKeyDownAtPress(HotkeyKind kind, double pressTime) const;
  bool isHeldHotkeyStillDown(HotkeyKind held, std::uint64_t flags) const;
  void clearPressState();
  void resetPressState();

  // Recording operations.
  void beginHotkeyStart();
  runtime::Task<ActionResult> startRecording(bool isAIMode, bool isDraft);
  runtime::Task<void> startPendingIfNeeded();
  runtime::Task<ActionResult> stopRecording();
  runtime::Task<bool> performStop(std::uint64_t generation);
  runtime::Task<void> extendHotTail(std::uint64_t generation);
  void cancelActiveRecording();
  runtime::Task<bool> undoCancelledRecording(platform::Uuid id);
  void stopAfterCaptureInterruption(std::function<bool()> isStillCurrent);
  void onRecordingStopped();

  // Fields the transcription processor reads and clears.
  bool forceAIProcessing = false;
  bool forceDraftProcessing = false;
  std::optional<RecordingAIIntent> recordingAIIntent;
  void resetForceAIProcessing();

  // State read by tests and the composition root.
  const std::optional<CancelledRecording>& cancelledRecording() const { return cancelledRecording_; }
  std::uint64_t lifecycleGeneration() const { return lifecycleGeneration_; }
  bool isHotkeyHeld() const { return isHotkeyHeld_; }
  std::optional<HotkeyKind> activeHeldHotkey() const { return activeHeldHotkey_; }
  const std::optional<ChordablePress>& chordablePress() const { return chordablePress_; }
  std::uint64_t activeModifierState() const { return activeModifierState_; }
  const HotkeyShortcut& shortcut() const { return shortcut_; }
  std::optional<ModifierHotkey> armedHotkey(HotkeyKind kind) const;
  bool isInvalidated() const { return isInvalidated_; }
  HotkeyCommandEventTap* commandTap() const { return commandTap_.get(); }
  // The last debug lines composed, newest last (lines below error level are
  // not recorded anywhere else).
  const std::vector<std::string>& recentLogLines() const { return recentLogLines_; }
  std::string lastLogLine() const { return recentLogLines_.empty() ? std::string() : recentLogLines_.back(); }

 private:
  GlobalHotkeyManager(Environment env, HotkeyShortcut shortcut);
  void log(std::string line);
  double now() const;
  bool trusted() const;
  bool aiEnabled() const;
  bool draftAvailable() const;
  bool enhanceReady() const;
  bool noDraftOrEnhanceStored() const;
  void refreshRunningCacheAndTapFlag();
  void setTapWatchesChordKeys(bool watches);
  void clearPendingStart();
  void clearActiveStartOperation(const platform::Uuid& id);
  void reportDraftUnavailable();
  void playStartCue();
  void playStopCue();
  std::shared_ptr<OverlayControlDelegate> overlay() const { return overlayDelegate.lock(); }
  runtime::Task<void> reconfigureWhenUIReady();
  ShortcutCaptureGate& gate() const;
  DictationLatencyTrace& trace() const;

  Environment env_;
  HotkeyShortcut shortcut_;
  std::optional<HotkeyShortcut> aiShortcut_;
  std::optional<HotkeyShortcut> enhanceShortcut_;
  std::optional<std::string> lastShortcutValidationError_;
  std::optional<CancelledRecording> cancelledRecording_;
  bool isASRRunningCached_ = false;
  bool isStartInProgress_ = false;
  bool isStopInProgress_ = false;
  bool pendingStopRequest_ = false;
  bool pendingStartRequest_ = false;
  std::optional<double> pendingStartRequestTime_;
  bool pendingIsAIMode_ = false;
  bool pendingIsDraft_ = false;
  std::uint64_t lifecycleGeneration_ = 0;
  std::optional<platform::Uuid> activeStartOperationID_;
  bool startRequestedByHotkey_ = false;
  std::optional<ModifierHotkey> regularHotkey_;
  std::optional<ModifierHotkey> aiHotkey_;
  std::optional<ModifierHotkey> enhanceHotkey_;
  // One flags monitor stands for the platform's global and local monitors:
  // the key source sees this application's keys too.
  std::unique_ptr<platform::GlobalKeys::Subscription> flagsMonitor_;
  std::uint64_t activeModifierState_ = 0;
  std::map<HotkeyKind, bool> lastFnPressed_;
  std::unique_ptr<HotkeyCommandEventTap> commandTap_;
  bool isInvalidated_ = false;
  bool isHotkeyHeld_ = false;
  std::optional<HotkeyKind> activeHeldHotkey_;
  std::optional<double> hotkeyPressStartTime_;
  bool startedByCurrentPress_ = false;
  std::optional<ChordablePress> chordablePress_;
  std::optional<ShortcutCaptureGate::ObserverId> gateObservation_;
  std::vector<std::string> recentLogLines_;
  const std::string logSource_ = "GlobalHotkeyManager";
};

}  // namespace zorel
