// The one object that decides what the dictation overlay shows. The
// recording service, the hotkey manager, the transcription processor, the
// education and learning services and the overlay surface report events to
// it; it turns each into a phase of the surface model and has the overlay
// controller present or dismiss the panel. It refuses changes that are stale
// (an older surface session), that would cover a running recording, or that
// would push the failed transcription's card off the screen, and it owns the
// timers that clear an overlay that is stuck.
//
//   auto coordinator = OverlayCoordinator::create(env);
//   manager->overlayDelegate = coordinator;      // hotkey requests
//   coordinator->recordingStopped();             // from the recording service
//
// Create it with create(); its timers and tasks hold it weakly. Main-thread
// only.
#pragma once

#include "ai/DeliveryRecovery.h"
#include "ai/DraftController.h"
#include "dictionary/LearnedWordReceipt.h"
#include "hotkeys/OverlayControlDelegate.h"
#include "hotkeys/OverlayPresenting.h"
#include "insertion/TextInsertionOutcome.h"
#include "overlay/OverlayPhase.h"
#include "overlay/OverlayRecoveryPresenter.h"
#include "overlay/OverlaySurfaceAction.h"
#include "runtime/Task.h"
#include "transcription/ASRServiceProtocol.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zorel {

class SettingsStore;



class OverlayCoordinator : public OverlayControlDelegate,
                           public OverlaySurfaceActionHandler,
                           public std::enable_shared_from_this<OverlayCoordinator> {
 public:
  enum class EducationEvent { draftRevised, recoveryCopied };
  using TryAgain = std::function<runtime::Task<bool>(std::optional<std::uint64_t> session)>;

  struct Environment {
    std::shared_ptr<OverlayPresenting> controller;  // required
    std::shared_ptr<ConfettiPresenting> confetti;   // none: no confetti
    ASRServiceProtocol* asr = nullptr;              // required
    SettingsStore* settings = nullptr;              // required
    std::shared_ptr<DraftController> drafts;        // none: no Draft sessions
    // Subscribes to the voice-model state (current value first); returns the
    // cancel action.
    std::function<std::function<void()>(std::function<void(ASRServiceProtocol::ModelState)>)> subscribeModelState;
    std::function<ASRServiceProtocol::ModelState()> modelState;
    std::function<bool()> processorIsBusy;  // the processor's active processing task exists
    std::function<void()> noteRecordingStarted;
    std::function<void(EducationEvent)> postEducation;
    std::function<void(const std::string& lessonID)> performTipAction;
    std::function<void(const std::string& lessonID)> dismissTip;
    // Takes the Draft-sessions counter and stores it increased by one.
    std::function<std::int64_t()> takeDraftSessionsStarted;
    std::function<void(const LearnedWordReceipt&, double blockSeconds)> undoLearnedWord;
    std::function<void(const std::string& url)> openURL;
    std::function<void()> openSettings;  // the main window's settings
    std::function<void()> openAccessibilitySettings;
    std::function<void()> openMicrophoneSettings;
    std::function<void()> turnOnScreenReading;  // "CaptureScreenText" and "UseOCRForScreenCapture" on
    std::function<bool()> screenCaptureAccess;
    std::function<void(AIProviderSource)> unlockKey;
    std::function<runtime::Task<bool>(std::string text)> writeText;  // the general pasteboard
    std::function<void(const std::string& text, const std::string& message)> showTextRecoveryWindow;
    std::function<std::string(TextInsertionFailure)> failureMessage;  // the long form
    std::function<std::optional<std::string>(std::int32_t pid)> runningApplicationName;
    std::function<void(const std::string& startSound, const std::string& stopSound)> prepareCueBuffers;
    std::string creditsURL = "https://openrouter.ai/settings/credits";
    std::string usageURL = "https://chatgpt.com/codex/settings/usage";
    double transcribingRowTimeout = 30;
  };

  static std::shared_ptr<OverlayCoordinator> create(Environment env);
  ~OverlayCoordinator() override;

  // Installed by the composition root over the hotkey manager's undo.
  std::function<runtime::Task<bool>(platform::Uuid)> undoCancelledRecording;
  // The recording service's kept cancelled recording (id, offers retry) and its drop.
  std::function<std::optional<std::pair<platform::Uuid, bool>>()> keptRecording;
  std::function<void(const platform::Uuid&)> discardKeptRecording;

  // Primitives.
  bool present(const OverlayPhase& phase, const std::string& reason);
  void hide(const std::string& reason);

  // Dictation road.
  void recordingStarted();
  void showRecording(bool isAIMode, bool isDraft) override;
  void recordingStopped();
  void showProcessing(const std::string& text, std::optional<std::uint64_t> session, bool followsModel);
  void showDelivering(std::optional<std::uint64_t> session);
  void processingComplete(std::optional<std::uint64_t> session) override;
  void abandonProcessing(std::optional<std::uint64_t> session);
  void finishDelivering(std::optional<std::uint64_t> session);
  void showTranscriptionFailed(const platform::Uuid& id, std::optional<std::uint64_t> session, TryAgain retry);
  void handleRecordingInterrupted(const platform::Uuid& id, TryAgain retry);
  void handleSystemSleep();
  void clearFailedTranscription() override;
  bool showsRecordingPhase() const override;
  std::optional<OverlayCancelledRecording> failedTranscriptionCard() const;
  void modelStateChanged(ASRServiceProtocol::ModelState state);
  static std::optional<std::string> processingRowText(ASRServiceProtocol::ModelState state, bool followsModel,
                                                      bool busy, bool* modelReady);
  void teardown();

  // Notices, recovery, learned words, milestones, tips.
  void showNotice(OverlayNotice::Kind kind) override;
  void showNoticeIfCurrent(OverlayNotice::Kind kind, std::optional<std::uint64_t> session);
  void showVoiceModelNotReady(const VoiceModelStartBlock& block) override;
  OverlayOfferOutcome showAIFailureNotice(const std::string& message,
                                          std::optional<OverlayNotice::AIFailure::Action> action);
  void performAIFailureAction(const OverlayNotice::AIFailure::Action& action);
  OverlayOfferOutcome showRecovery(const DeliveryRecovery& recovery, std::optional<std::uint64_t> session);
  bool showLearnedWord(const LearnedWordReceipt& receipt);
  bool presentLearnedWord(bool afterDelivery);
  void hideAndPresentNextLearnedWord(const std::string& reason);
  bool showMilestone(std::int64_t words, std::optional<std::uint64_t> session);
  bool showTip(const OverlayTip& tip, std::optional<std::uint64_t> session);

  // Drafts and surface actions.
  void showDraftFailedNotice(std::optional<std::uint64_t> session, std::function<void()> retry);
  bool draftNoteDictated(const std::string& text);
  std::optional<DraftController::RevisionRequest> pendingRevisionRequest();
  runtime::Task<void> applyDraftRevision(std::string revisedText, std::function<void()> onRecoveryShown);
  void cancelDraftRevision();
  void perform(const OverlaySurfaceAction& action) override;

  // State, for tests and the composition root.
  OverlaySurfaceModel& surface() const { return env_.controller->surface(); }
  const OverlayPhase& phase() const { return surface().state().phase; }
  std::uint64_t session() const { return surface().state().session; }
  DictationMode sessionMode() const { return sessionMode_; }
  bool hasFallbackHideTask() const { return fallbackHideTask_.has_value(); }
  const std::vector<std::string>& recentLogLines() const { return recentLogLines_; }

 private:
  explicit OverlayCoordinator(Environment env);
  void log(std::string line);
  bool isStale(std::optional<std::uint64_t> session) const { return session && *session != this->session(); }
  void presentFromHidden(const OverlayPhase& phase, const std::string& reason);
  void presentRecording(bool style, bool isAIMode, bool isDraft);
  std::optional<DraftBadge> recordingBadge(bool isDraft);
  void releaseCancelledCard();
  void cancelFallbackTask();
  void startTranscribingTimeout();
  bool transitionSurface(const OverlayPhase& phase, std::optional<std::uint64_t> session = std::nullopt);
  void resetDrafts();
  std::optional<DraftStrip> strip(bool armed);
  void showStrip(bool armed);
  void openSettingsWindow();
  void runNoticeAction(OverlayNotice::Kind kind);
  DeliveryRecovery draftRecovery(const std::string& text);
  void learnedWordUndo(const platform::Uuid& entryId);
  void cancelledUndo(const platform::Uuid& id);
  void selectVersion(const overlay_action::DraftSelectVersion& action);
  void startCopy(std::string text, bool recovery);
  void spawnTimer(double seconds, std::function<void(OverlayCoordinator&)> then);
  static bool sleepFor(double seconds);

  Environment env_;
  DictationMode sessionMode_ = DictationMode::dictate;
  std::function<void()> draftRetry_;
  std::optional<platform::Uuid> versionActionOwner_;
  std::vector<std::pair<OverlayLearnedWord, runtime::Clock::time_point>> learnedQueue_;
  std::optional<std::pair<platform::Uuid, TryAgain>> transcriptionRetry_;
  std::optional<platform::Uuid> undoingCancelledID_;
  std::optional<platform::Uuid> closedWhileUndoingID_;
  std::optional<runtime::TaskHandle<void>> fallbackHideTask_;
  std::function<void()> cancelModelState_;
  bool processingRowFollowsModel_ = false;
  std::vector<std::string> recentLogLines_;
};

}  // namespace zorel
