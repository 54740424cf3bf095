#include "hotkeys/OverlayCoordinator.h"

#include "diagnostics/DebugLogger.h"
#include "runtime/AsyncDeadline.h"
#include "runtime/Cancellation.h"
#include "runtime/Runtime.h"
#include "runtime/Sleep.h"
#include "runtime/TimerService.h"
#include "settings/SettingsStore.h"

#include <chrono>

namespace zorel {

namespace {
using K = OverlayPhase::Kind;
using NK = OverlayNotice::Kind;
using MS = ASRServiceProtocol::ModelState;

const std::string kTranscribing = "transcribing\u2026";

runtime::Clock::time_point continuousNow() { return runtime::suspendAwareTimerService()->now(); }

double secondsBetween(runtime::Clock::time_point a, runtime::Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}
}  // namespace

std::shared_ptr<OverlayCoordinator> OverlayCoordinator::create(Environment env) {
  auto c = std::shared_ptr<OverlayCoordinator>(new OverlayCoordinator(std::move(env)));
  std::weak_ptr<OverlayCoordinator> weak = c;
  c->keptRecording = [weak]() -> std::optional<std::pair<platform::Uuid, bool>> {
    auto self = weak.lock();
    if (!self) return std::nullopt;
    auto kept = self->env_.asr->cancelledCapture();
    if (!kept) return std::nullopt;
    return std::make_pair(kept->id, kept->offersRetry);
  };
  c->discardKeptRecording = [weak](const platform::Uuid& id) {
    if (auto self = weak.lock()) self->env_.asr->discardCancelledCapture(id);
  };
  if (c->env_.subscribeModelState) {
    c->cancelModelState_ = c->env_.subscribeModelState([weak](MS state) {
      runtime::mainExecutor()->post([weak, state] {
        if (auto self = weak.lock()) self->modelStateChanged(state);
      });
    });
  }
  c->surface().setActionHandler(std::weak_ptr<OverlaySurfaceActionHandler>(c));
  c->surface().setOnRecoveryCopied([weak] {
    auto self = weak.lock();
    if (self && self->env_.postEducation) self->env_.postEducation(EducationEvent::recoveryCopied);
  });
  return c;
}

OverlayCoordinator::OverlayCoordinator(Environment env) : env_(std::move(env)) {}

OverlayCoordinator::~OverlayCoordinator() { teardown(); }

void OverlayCoordinator::log(std::string line) {
  if (recentLogLines_.size() >= 16) recentLogLines_.erase(recentLogLines_.begin());
  recentLogLines_.push_back(line);
  DebugLogger::shared().log(line, DebugLogger::LogLevel::debug, "OverlayCoordinator");
}

bool OverlayCoordinator::transitionSurface(const OverlayPhase& phase, std::optional<std::uint64_t> session) {
  return surface().transition(phase, session);
}

void OverlayCoordinator::cancelFallbackTask() {
  if (fallbackHideTask_) fallbackHideTask_->cancel();
  fallbackHideTask_.reset();
}

void OverlayCoordinator::resetDrafts() {
  if (env_.drafts) env_.drafts->reset();
}

std::optional<DraftStrip> OverlayCoordinator::strip(bool armed) {
  if (!env_.drafts) return std::nullopt;
  return env_.drafts->strip(armed);
}

void OverlayCoordinator::spawnTimer(double seconds, std::function<void(OverlayCoordinator&)> then) {
  std::weak_ptr<OverlayCoordinator> weak = weak_from_this();
  const auto delay = std::chrono::nanoseconds(deadlineNanoseconds(seconds));
  runtime::spawnOnMain([weak, delay, then]() -> runtime::Task<void> {
    try {
      co_await runtime::sleepForIncludingSuspend(delay);
    } catch (const runtime::CancellationError&) {
    }
    if (auto self = weak.lock()) then(*self);
  });
}

// ---- primitives ----

bool OverlayCoordinator::present(const OverlayPhase& phase, const std::string& reason) {
  if (!surface().canTransition(phase)) return false;
  cancelFallbackTask();
  releaseCancelledCard();
  if (this->phase().kind() == K::hidden) {
    presentFromHidden(phase, reason);
    return env_.controller->isUp();
  }
  if (!env_.controller->isUp()) return false;
  const auto before = this->phase().kind();
  const bool ok = transitionSurface(phase);
  if (ok && before == K::milestone && phase.kind() != K::milestone && env_.confetti) env_.confetti->dismiss();
  return ok;
}

void OverlayCoordinator::presentFromHidden(const OverlayPhase& phase, const std::string& reason) {
  surface().setStyle(env_.settings->overlayStyle());
  transitionSurface(phase);
  env_.controller->present(reason);
}

void OverlayCoordinator::hide(const std::string& reason) {
  if (phase().kind() == K::milestone && env_.confetti) env_.confetti->dismiss();
  draftRetry_ = nullptr;
  releaseCancelledCard();
  if (phase().kind() == K::draftActions) resetDrafts();
  transitionSurface(OverlayPhase::hidden());
  env_.controller->dismiss(reason);
}

void OverlayCoordinator::releaseCancelledCard() {
  const auto* card = phase().as<OverlayCancelledRecording>();
  if (!card) return;
  if (undoingCancelledID_ == card->id) {
    closedWhileUndoingID_ = card->id;
    return;
  }
  const auto id = card->id;
  if (discardKeptRecording) discardKeptRecording(id);
  if (transcriptionRetry_ && transcriptionRetry_->first == id) transcriptionRetry_.reset();
}

std::optional<OverlayCancelledRecording> OverlayCoordinator::failedTranscriptionCard() const {
  const auto* card = phase().as<OverlayCancelledRecording>();
  if (card && card->reason == OverlayCancelledRecording::Reason::transcriptionFailed &&
      undoingCancelledID_ != card->id)
    return *card;
  return std::nullopt;
}

bool OverlayCoordinator::showsRecordingPhase() const { return phase().kind() == K::recording; }

// ---- dictation road ----

void OverlayCoordinator::recordingStarted() {
  cancelFallbackTask();
  if (env_.controller->isUp() && phase().kind() == K::recording) return;
  auto& s = *env_.settings;
  const bool isAIMode = s.enableAIProcessing() && !s.decodedShortcut(SettingsStore::Key::aiHotkeyShortcut) &&
                        !s.decodedShortcut(SettingsStore::Key::enhanceHotkeyShortcut);
  const bool style = s.overlayStyle() == OverlayStyle::current;
  presentRecording(style, isAIMode, false);
  log(std::string("Overlay coordinator: ASR started, showing overlay for non-hotkey path (isAIMode=") +
      (isAIMode ? "true" : "false") + ")");
}

void OverlayCoordinator::showRecording(bool isAIMode, bool isDraft) {
  presentRecording(env_.settings->overlayStyle() == OverlayStyle::current, isAIMode, isDraft);
}

void OverlayCoordinator::presentRecording(bool style, bool isAIMode, bool isDraft) {
  log(std::string("Presenting overlay: isAIMode=") + (isAIMode ? "true" : "false") +
      ", style=" + (style ? "Minimal Native" : "Terminal (Default)"));
  std::optional<DraftBadge> badge;
  const bool fresh = phase().kind() != K::recording;
  if (!fresh) {
    sessionMode_ = isAIMode ? DictationMode::draft : DictationMode::dictate;
    badge = phase().as<OverlayPhase::Recording>()->badge;
  } else {
    surface().setStyle(style ? OverlayStyle::current : OverlayStyle::terminal);
    sessionMode_ = isAIMode ? DictationMode::draft : DictationMode::dictate;
    draftRetry_ = nullptr;
    badge = recordingBadge(isDraft);
  }
  transitionSurface(OverlayPhase::recording(sessionMode_, badge));
  env_.controller->present("recording");
  auto& s = *env_.settings;
  if (s.enableSoundEffects() && env_.prepareCueBuffers) env_.prepareCueBuffers(s.startSoundType(), s.stopSoundType());
  if (fresh && env_.noteRecordingStarted) {
    auto note = env_.noteRecordingStarted;
    runtime::mainExecutor()->post([note] { note(); });
  }
}

std::optional<DraftBadge> OverlayCoordinator::recordingBadge(bool isDraft) {
  if (!isDraft) {
    resetDrafts();
    return std::nullopt;
  }
  if (const auto* s = phase().as<DraftStrip>(); s && s->canRevise && env_.drafts && env_.drafts->armRevision())
    return DraftBadge::revise;
  resetDrafts();
  if (!env_.settings->hasAIHotkey()) return std::nullopt;
  const std::int64_t taken = env_.takeDraftSessionsStarted ? env_.takeDraftSessionsStarted() : 0;
  return taken < 5 ? DraftBadge::draft : DraftBadge::pencil;
}

void OverlayCoordinator::recordingStopped() {
  cancelFallbackTask();
  if (env_.asr->recordingState() == ASRServiceProtocol::RecordingState::transcribing) {
    if (env_.drafts && env_.drafts->pendingRevision()) {
      showProcessing("revising\u2026", std::nullopt, false);
      return;
    }
    if (env_.drafts && env_.drafts->awaitsNoteDictation()) {
      showProcessing("adding note\u2026", std::nullopt, false);
      return;
    }
    const MS state = env_.modelState ? env_.modelState() : MS::ready;
    if (state != MS::ready) {
      std::string text;
      switch (state) {
        case MS::idle:
        case MS::loadingIntoMemory:
        case MS::switchingModel: text = "initializing model\u2026"; break;
        case MS::downloadingModel: text = "model downloading\u2026"; break;
        case MS::removingFromMemory: text = "removing from memory"; break;
        case MS::networkOffline: text = "internet offline"; break;
        case MS::ready: break;
      }
      showProcessing(text, std::nullopt, true);
      log("Overlay coordinator: ASR stopped, showing model loading status (" + text + ")");
      return;
    }
    if (secondsBetween(surface().recordingStart(), runtime::timerService()->now()) < 0.3) {
      hide("recording_too_short");
      return;
    }
    if (env_.settings->keepOverlayDuringDelivery()) showDelivering(std::nullopt);
    else hide("asr_stopped");
    return;
  }
  if (phase().kind() == K::recording && keptRecording) {
    if (auto kept = keptRecording()) {
      if (kept->second) {
        present(OverlayPhase::cancelled({kept->first, OverlayCancelledRecording::Reason::transcriptionFailed}),
                "transcription_failed_restored");
      } else {
        present(OverlayPhase::cancelled({kept->first, OverlayCancelledRecording::Reason::escape}),
                "recording_cancelled");
      }
      return;
    }
  }
  hide("asr_stopped_without_transcription");
}

void OverlayCoordinator::showProcessing(const std::string& text, std::optional<std::uint64_t> session,
                                        bool followsModel) {
  if (!env_.controller->isUp()) return;
  if (transitionSurface(OverlayPhase::processing(text, sessionMode_), session)) {
    processingRowFollowsModel_ = followsModel;
    log("Updated overlay to show processing status: " + text);
  }
}

void OverlayCoordinator::showDelivering(std::optional<std::uint64_t> session) {
  const auto phase = OverlayPhase::delivering(sessionMode_);
  if (isStale(session)) return;
  if (!env_.controller->isUp() || !surface().canTransition(phase)) return;
  if (!transitionSurface(phase, session)) return;
  const auto current = this->session();
  cancelFallbackTask();
  std::weak_ptr<OverlayCoordinator> weak = weak_from_this();
  fallbackHideTask_ = runtime::spawnOnMain([weak, current]() -> runtime::Task<void> {
    try {
      co_await runtime::sleepForIncludingSuspend(std::chrono::seconds(30));
    } catch (const runtime::CancellationError&) {
      co_return;
    }
    auto self = weak.lock();
    if (!self || runtime::isCancelled()) co_return;
    if (self->session() == current && self->phase().kind() == K::delivering) {
      self->fallbackHideTask_.reset();
      self->hide("delivering_timeout");
    }
  });
}

void OverlayCoordinator::processingComplete(std::optional<std::uint64_t> session) {
  if (isStale(session)) {
    log("Skipping stale hide for session " + std::to_string(*session));
    return;
  }
  cancelFallbackTask();
  if (const auto* n = phase().as<OverlayNotice>(); n && n->kind == NK::aiFailed) return;
  hide("processing_complete");
}

void OverlayCoordinator::abandonProcessing(std::optional<std::uint64_t> session) {
  if (isStale(session)) return;
  const auto k = phase().kind();
  if (k != K::processing && k != K::delivering) return;
  cancelFallbackTask();
  hide("processing_abandoned");
}

void OverlayCoordinator::finishDelivering(std::optional<std::uint64_t> session) {
  if (isStale(session) || phase().kind() != K::delivering) return;
  cancelFallbackTask();
  hide("delivered");
}

void OverlayCoordinator::showTranscriptionFailed(const platform::Uuid& id, std::optional<std::uint64_t> session,
                                                 TryAgain retry) {
  if (isStale(session) || phase().kind() == K::recording) return;
  const bool shown =
      present(OverlayPhase::cancelled({id, OverlayCancelledRecording::Reason::transcriptionFailed}),
              "transcription_failed");
  if (shown) transcriptionRetry_ = std::make_pair(id, std::move(retry));
  else env_.asr->discardCancelledCapture(id);
}

void OverlayCoordinator::handleRecordingInterrupted(const platform::Uuid& id, TryAgain retry) {
  if (!retry) {
    std::weak_ptr<OverlayCoordinator> weak = weak_from_this();
    retry = [weak, id](std::optional<std::uint64_t>) -> runtime::Task<bool> {
      auto self = weak.lock();
      if (!self || !self->undoCancelledRecording) co_return false;
      auto undo = self->undoCancelledRecording;
      co_return co_await undo(id);
    };
  }
  const auto card = OverlayPhase::cancelled({id, OverlayCancelledRecording::Reason::transcriptionFailed});
  if (!(phase() == card)) showTranscriptionFailed(id, std::nullopt, retry);
  if (phase() == card) transcriptionRetry_ = std::make_pair(id, retry);
}

void OverlayCoordinator::handleSystemSleep() {
  if (auto card = failedTranscriptionCard()) {
    log("Overlay coordinator: system sleep keeps the failed transcription's card (" + card->id.toString() + ")");
    return;
  }
  if (const auto* card = phase().as<OverlayCancelledRecording>();
      card && card->reason == OverlayCancelledRecording::Reason::transcriptionFailed && keptRecording) {
    if (auto kept = keptRecording(); kept && kept->first == card->id) {
      log("Overlay coordinator: system sleep keeps a Try again not yet started (" + card->id.toString() + ")");
      return;
    }
  }
  clearFailedTranscription();
}

void OverlayCoordinator::clearFailedTranscription() {
  cancelFallbackTask();
  hide("explicit_hide");
  if (!transcriptionRetry_ || !keptRecording) return;
  auto kept = keptRecording();
  if (kept && kept->first == transcriptionRetry_->first && !env_.asr->isRecording()) {
    present(OverlayPhase::cancelled({kept->first, OverlayCancelledRecording::Reason::transcriptionFailed}),
            "transcription_failed_restored");
  }
}

std::optional<std::string> OverlayCoordinator::processingRowText(MS state, bool followsModel, bool busy,
                                                                 bool* modelReady) {
  *modelReady = false;
  if (!followsModel) return std::nullopt;
  switch (state) {
    case MS::downloadingModel: return "model downloading\u2026";
    case MS::loadingIntoMemory:
    case MS::switchingModel: return "initializing model\u2026";
    case MS::removingFromMemory: return "removing from memory";
    case MS::networkOffline: return "internet offline";
    case MS::ready:
      if (busy) return kTranscribing;
      *modelReady = true;
      return std::nullopt;
    case MS::idle:
      if (!busy) *modelReady = true;
      return std::nullopt;
  }
  return std::nullopt;
}

void OverlayCoordinator::modelStateChanged(MS state) {
  const bool busy = env_.asr->recordingState() == ASRServiceProtocol::RecordingState::transcribing ||
                    (env_.processorIsBusy && env_.processorIsBusy());
  if (phase().kind() != K::processing || !env_.controller->isUp()) return;
  bool ready = false;
  auto text = processingRowText(state, processingRowFollowsModel_, busy, &ready);
  if (ready) {
    if (env_.settings->keepOverlayDuringDelivery()) showDelivering(std::nullopt);
    else hide("model_ready");
    return;
  }
  if (!text) return;
  const auto transcribing = OverlayPhase::processing(kTranscribing, sessionMode_);
  const bool wasTranscribing = phase() == transcribing;
  showProcessing(*text, std::nullopt, true);
  if (!wasTranscribing && phase() == transcribing) startTranscribingTimeout();
}

void OverlayCoordinator::startTranscribingTimeout() {
  const auto current = session();
  const auto shown = phase();
  cancelFallbackTask();
  std::weak_ptr<OverlayCoordinator> weak = weak_from_this();
  const auto delay = std::chrono::nanoseconds(deadlineNanoseconds(env_.transcribingRowTimeout));
  fallbackHideTask_ = runtime::spawnOnMain([weak, current, shown, delay]() -> runtime::Task<void> {
    try {
      co_await runtime::sleepForIncludingSuspend(delay);
    } catch (const runtime::CancellationError&) {
      co_return;
    }
    auto self = weak.lock();
    if (!self || runtime::isCancelled()) co_return;
    if (self->session() == current && self->phase() == shown) {
      self->fallbackHideTask_.reset();
      self->hide("transcribing_timeout");
    }
  });
}

void OverlayCoordinator::teardown() {
  cancelFallbackTask();
  if (cancelModelState_) cancelModelState_();
  cancelModelState_ = nullptr;
}

// ---- notices, recovery, learned words, milestones, tips ----

void OverlayCoordinator::showNotice(NK kind) {
  if (auto card = failedTranscriptionCard()) {
    log("Overlay coordinator: notice " + std::string(OverlayNotice::identifier(kind)) +
        " skipped over the failed transcription's card (" + card->id.toString() + ")");
    return;
  }
  present(OverlayPhase::notice({kind, std::nullopt, std::nullopt}),
          "notice_" + std::string(OverlayNotice::identifier(kind)));
}

void OverlayCoordinator::showNoticeIfCurrent(NK kind, std::optional<std::uint64_t> session) {
  if (isStale(session) || phase().kind() == K::recording) return;
  showNotice(kind);
}

void OverlayCoordinator::showVoiceModelNotReady(const VoiceModelStartBlock& block) {
  if (const auto* c = phase().as<OverlayCancelledRecording>();
      c && c->reason == OverlayCancelledRecording::Reason::transcriptionFailed)
    return;
  OverlayNotice notice;
  if (block.kind == VoiceModelStartBlock::Kind::needsConnection) {
    notice.kind = NK::voiceModelNeedsConnection;
  } else {
    notice.kind = NK::voiceModelDownloading;
    notice.downloadProgress = block.progress;
  }
  present(OverlayPhase::notice(notice), "voice_model_not_ready");
}

OverlayOfferOutcome OverlayCoordinator::showAIFailureNotice(const std::string& message,
                                                            std::optional<OverlayNotice::AIFailure::Action> action) {
  const auto notice = OverlayPhase::notice({NK::aiFailed, std::nullopt, OverlayNotice::AIFailure{message, action}});
  if (!failedTranscriptionCard() && surface().canTransition(notice)) {
    return present(notice, "notice_aiFailed") ? OverlayOfferOutcome::shown : OverlayOfferOutcome::notShown;
  }
  log("Overlay coordinator: AI failure notice suppressed over " + std::string(OverlayPhase::rawValue(phase().kind())));
  return OverlayOfferOutcome::heldBack;
}

void OverlayCoordinator::performAIFailureAction(const OverlayNotice::AIFailure::Action& action) {
  using A = OverlayNotice::AIFailure;
  if (std::holds_alternative<A::AddCredits>(action)) {
    if (env_.openURL) env_.openURL(env_.creditsURL);
  } else if (std::holds_alternative<A::ManageUsage>(action)) {
    if (env_.openURL) env_.openURL(env_.usageURL);
  } else if (std::holds_alternative<A::OpenEnhance>(action)) {
    openSettingsWindow();
  } else if (const auto* unlock = std::get_if<A::UnlockKey>(&action)) {
    if (unlock->provider != AIProviderSource::chatgpt && env_.unlockKey) env_.unlockKey(unlock->provider);
  }
}

void OverlayCoordinator::openSettingsWindow() {
  if (env_.openSettings) env_.openSettings();
}

OverlayOfferOutcome OverlayCoordinator::showRecovery(const DeliveryRecovery& recovery,
                                                     std::optional<std::uint64_t> session) {
  if (phase().kind() == K::recording) return OverlayOfferOutcome::heldBack;
  if (isStale(session)) return OverlayOfferOutcome::heldBack;
  if (failedTranscriptionCard()) return OverlayOfferOutcome::notShown;
  return present(OverlayPhase::recovery(recovery), "recovery") ? OverlayOfferOutcome::shown
                                                                : OverlayOfferOutcome::notShown;
}

bool OverlayCoordinator::showLearnedWord(const LearnedWordReceipt& receipt) {
  learnedQueue_.emplace_back(OverlayLearnedWord{receipt, false}, continuousNow());
  return presentLearnedWord(false);
}

bool OverlayCoordinator::presentLearnedWord(bool afterDelivery) {
  const auto now = continuousNow();
  std::erase_if(learnedQueue_, [now](const auto& e) { return secondsBetween(e.second, now) > 90; });
  if (learnedQueue_.empty()) return false;
  const auto k = phase().kind();
  if (k == K::hidden || k == K::tip || k == K::milestone || (k == K::delivering && afterDelivery)) {
    if (present(OverlayPhase::learnedWord(learnedQueue_.front().first), "learned_word")) {
      learnedQueue_.erase(learnedQueue_.begin());
      return true;
    }
  }
  return false;
}

void OverlayCoordinator::hideAndPresentNextLearnedWord(const std::string& reason) {
  const double delay = surface().exitDelay();
  hide(reason);
  if (learnedQueue_.empty()) return;
  spawnTimer(delay + 0.03, [](OverlayCoordinator& self) {
    if (self.phase().kind() == K::hidden) self.presentLearnedWord(false);
  });
}

void OverlayCoordinator::learnedWordUndo(const platform::Uuid& entryId) {
  const auto* w = phase().as<OverlayLearnedWord>();
  if (!w || w->receipt.entryId != entryId || w->undone) return;
  OverlayLearnedWord word = *w;
  if (env_.undoLearnedWord) env_.undoLearnedWord(word.receipt, 2'592'000);
  word.undone = true;
  transitionSurface(OverlayPhase::learnedWord(word));
  const auto current = session();
  const auto shown = OverlayPhase::learnedWord(word);
  spawnTimer(0.9, [current, shown](OverlayCoordinator& self) {
    if (self.session() == current && self.phase() == shown) self.hideAndPresentNextLearnedWord("learned_word_undone");
  });
}

bool OverlayCoordinator::showMilestone(std::int64_t words, std::optional<std::uint64_t> session) {
  if (isStale(session)) return false;
  const auto k = phase().kind();
  if (k != K::hidden && k != K::delivering && k != K::tip) return false;
  if (!present(OverlayPhase::milestone({words}), "milestone")) return false;
  spawnTimer(0.15, [words](OverlayCoordinator& self) {
    if (self.phase().kind() != K::milestone || !self.env_.confetti) return;
    if (auto frame = self.env_.controller->cardScreenFrame()) self.env_.confetti->show(words, *frame);
  });
  return true;
}

bool OverlayCoordinator::showTip(const OverlayTip& tip, std::optional<std::uint64_t> session) {
  if (isStale(session)) return false;
  const auto k = phase().kind();
  if (k != K::hidden && k != K::delivering) return false;
  return present(OverlayPhase::tip(tip), "tip");
}

// ---- drafts and surface actions ----

void OverlayCoordinator::showDraftFailedNotice(std::optional<std::uint64_t> session, std::function<void()> retry) {
  if (isStale(session) || phase().kind() == K::recording) return;
  if (const auto* n = phase().as<OverlayNotice>();
      n && n->kind == NK::aiFailed && n->aiFailure && n->aiFailure->action)
    return;
  if (present(OverlayPhase::notice({NK::draftFailed, std::nullopt, std::nullopt}), "draft_failed"))
    draftRetry_ = std::move(retry);
}

bool OverlayCoordinator::draftNoteDictated(const std::string& text) {
  if (!env_.drafts || !env_.drafts->consumeNoteDictation(text)) return false;
  auto s = strip(false);
  if (s && s->rating && s->rating->isEditingNote) present(OverlayPhase::draftActions(*s), "draft_note_dictated");
  else hide("draft_note_dictated");
  return true;
}

std::optional<DraftController::RevisionRequest> OverlayCoordinator::pendingRevisionRequest() {
  if (!env_.drafts) return std::nullopt;
  return env_.drafts->takePendingRevision();
}

DeliveryRecovery OverlayCoordinator::draftRecovery(const std::string& text) {
  DeliveryRecovery r;
  r.id = platform::Uuid::random();
  r.text = text;
  r.reason = TextInsertionFailure::targetUnavailable;
  if (env_.drafts) {
    if (auto s = env_.drafts->session(); s && s->targetPID) {
      auto name = env_.runningApplicationName ? env_.runningApplicationName(*s->targetPID) : std::nullopt;
      if (name) {
        r.targetAppName = name;
        r.targetPID = s->targetPID;
      }
    }
  }
  r.origin = DeliveryRecovery::Origin::dictation;
  r.withheldReturn = false;
  r.historyKept = env_.settings->saveTranscriptionHistory();
  return r;
}

runtime::Task<void> OverlayCoordinator::applyDraftRevision(std::string revisedText,
                                                           std::function<void()> onRecoveryShown) {
  auto self = shared_from_this();
  if (!env_.drafts) co_return;
  auto drafts = env_.drafts;
  const auto outcome = co_await drafts->applyRevision(revisedText);
  switch (outcome) {
    case DraftController::PlacementOutcome::placed:
      if (env_.postEducation) env_.postEducation(EducationEvent::draftRevised);
      if (auto s = strip(false)) present(OverlayPhase::draftActions(*s), "draft_revised");
      break;
    case DraftController::PlacementOutcome::unplaced: {
      // The revised text could not be placed: keep it on a recovery card, or
      // in the recovery window when the overlay cannot take the card.
      auto recovery = draftRecovery(revisedText);
      resetDrafts();
      if (present(OverlayPhase::recovery(recovery), "draft_revision_unplaced")) {
        if (onRecoveryShown) onRecoveryShown();
      } else if (env_.showTextRecoveryWindow) {
        env_.showTextRecoveryWindow(recovery.text, env_.failureMessage ? env_.failureMessage(recovery.reason) : "");
      }
      break;
    }
    case DraftController::PlacementOutcome::failed: resetDrafts(); break;
  }
}

void OverlayCoordinator::cancelDraftRevision() {
  if (env_.drafts) env_.drafts->cancelRevision();
  if (const auto* n = phase().as<OverlayNotice>(); n && n->kind == NK::aiFailed) {
    resetDrafts();
    return;
  }
  if (auto s = strip(false)) present(OverlayPhase::draftActions(*s), "draft_revision_cancelled");
  else if (phase().kind() != K::recording) hide("draft_revision_cancelled");
}

void OverlayCoordinator::showStrip(bool armed) {
  if (auto s = strip(armed)) transitionSurface(OverlayPhase::draftActions(*s));
}

void OverlayCoordinator::runNoticeAction(NK kind) {
  switch (kind) {
    case NK::draftNeedsProvider:
    case NK::enhanceNeedsProvider: openSettingsWindow(); break;
    case NK::draftNeedsScreen:
      if (env_.turnOnScreenReading) env_.turnOnScreenReading();
      if (!(env_.screenCaptureAccess && env_.screenCaptureAccess())) openSettingsWindow();
      break;
    case NK::aiKeyLocked: {
      const auto provider = env_.settings->selectedAIProvider();
      if (provider != AIProviderSource::chatgpt && env_.unlockKey) env_.unlockKey(provider);
      break;
    }
    case NK::accessibilityOff:
      if (env_.openAccessibilitySettings) env_.openAccessibilitySettings();
      break;
    case NK::microphoneOff:
      if (env_.openMicrophoneSettings) env_.openMicrophoneSettings();
      break;
    case NK::aiFailed:
      if (const auto* n = phase().as<OverlayNotice>(); n && n->aiFailure && n->aiFailure->action)
        performAIFailureAction(*n->aiFailure->action);
      break;
    case NK::draftFailed:
    case NK::draftSelectionHasKey:
    case NK::clipboardHadNoText:
    case NK::returnNotSent:
    case NK::voiceModelDownloading:
    case NK::voiceModelNeedsConnection: break;
  }
}

void OverlayCoordinator::perform(const OverlaySurfaceAction& action) {
  namespace A = overlay_action;
  std::optional<DraftSession> draft = env_.drafts ? env_.drafts->session() : std::nullopt;
  if (!surface().isActionCurrent(action, draft)) return;
  if (const auto* a = std::get_if<A::CopyRecovery>(&action)) {
    const auto* shown = phase().as<DeliveryRecovery>();
    if (!shown || shown->id != a->recovery.id) return;
    startCopy(a->recovery.text, /*recovery=*/true);
  } else if (const auto* a = std::get_if<A::OpenFullText>(&action)) {
    if (env_.showTextRecoveryWindow)
      env_.showTextRecoveryWindow(a->recovery.text, env_.failureMessage ? env_.failureMessage(a->recovery.reason) : "");
    hide("open_full_text");
  } else if (std::holds_alternative<A::DraftRevise>(action)) {
    showStrip(true);
  } else if (std::holds_alternative<A::DraftUndo>(action)) {
    if (env_.drafts && env_.drafts->undo()) hide("draft_undone");
    else showStrip(false);
  } else if (std::holds_alternative<A::DraftCopy>(action)) {
    if (!draft || draft->currentIndex < 0 || draft->currentIndex >= static_cast<int>(draft->versions.size())) return;
    startCopy(draft->versions[static_cast<std::size_t>(draft->currentIndex)], /*recovery=*/false);
  } else if (const auto* a = std::get_if<A::DraftSelectVersion>(&action)) {
    selectVersion(*a);
  } else if (const auto* a = std::get_if<A::DraftRate>(&action)) {
    if (env_.drafts && env_.drafts->rate(a->verdict)) showStrip(false);
  } else if (const auto* a = std::get_if<A::DraftNoteEdited>(&action)) {
    if (env_.drafts) {
      if (auto r = env_.drafts->rating(); r && r->isEditingNote) env_.drafts->editNote(a->text);
    }
  } else if (const auto* a = std::get_if<A::DraftNoteDone>(&action)) {
    if (env_.drafts) env_.drafts->saveNote(a->save);
    hide(a->save ? "draft_note_saved" : "draft_note_closed");
  } else if (const auto* a = std::get_if<A::NoticeAction>(&action)) {
    if (a->kind == NK::draftFailed) {
      if (!(phase() == OverlayPhase::notice({NK::draftFailed, std::nullopt, std::nullopt}))) return;
      auto retry = std::move(draftRetry_);
      hide("draft_retry");
      if (retry) retry();
      return;
    }
    runNoticeAction(a->kind);
    hide("notice_action");
  } else if (const auto* a = std::get_if<A::TipAction>(&action)) {
    if (env_.performTipAction) env_.performTipAction(a->lessonID);
    hide("tip_action");
  } else if (const auto* a = std::get_if<A::TipDismiss>(&action)) {
    if (env_.dismissTip) env_.dismissTip(a->lessonID);
    hide("tip_dismissed");
  } else if (const auto* a = std::get_if<A::LearnedWordUndo>(&action)) {
    learnedWordUndo(a->entryId);
  } else if (const auto* a = std::get_if<A::CancelledUndo>(&action)) {
    cancelledUndo(a->id);
  } else if (std::holds_alternative<A::Close>(action)) {
    if (phase().kind() == K::learnedWord) hideAndPresentNextLearnedWord("closed");
    else hide("closed");
  } else if (std::holds_alternative<A::OpenAccessibilitySettings>(action)) {
    if (env_.openAccessibilitySettings) env_.openAccessibilitySettings();
    hide("open_settings");
  }
}

void OverlayCoordinator::startCopy(std::string text, bool recovery) {
  const auto generation = surface().copyGeneration();
  auto write = env_.writeText;
  auto work = [write, text]() -> runtime::Task<bool> {
    if (!write) co_return false;
    co_return co_await write(text);
  };
  std::weak_ptr<OverlayCoordinator> weak = weak_from_this();
  auto hideFn = [weak](const std::string& reason) {
    if (auto self = weak.lock()) self->hide(reason);
  };
  runtime::spawnOnMain([weak, generation, work, hideFn, recovery]() -> runtime::Task<void> {
    auto self = weak.lock();
    if (!self) co_return;
    auto model = self->surface().shared_from_this();
    self.reset();
    if (recovery) co_await model->runRecoveryCopy(generation, work, hideFn);
    else co_await model->runDraftCopy(generation, work, hideFn);
  });
}

void OverlayCoordinator::selectVersion(const overlay_action::DraftSelectVersion& action) {
  const auto token = platform::Uuid::random();
  versionActionOwner_ = token;
  const auto generation = surface().copyGeneration();
  std::weak_ptr<OverlayCoordinator> weak = weak_from_this();
  runtime::spawnOnMain([weak, token, generation, action]() -> runtime::Task<void> {
    auto self = weak.lock();
    if (!self || !self->env_.drafts) co_return;
    auto stillCurrent = [&] {
      return self->versionActionOwner_ == token && self->surface().copyGeneration() == generation;
    };
    if (!stillCurrent() || !self->surface().isActionCurrent(action, self->env_.drafts->session())) co_return;
    auto drafts = self->env_.drafts;
    const auto outcome = co_await drafts->selectVersion(action.selectedIndex);
    auto session = drafts->session();
    if (!stillCurrent() || !session || session->id != action.sessionID) co_return;
    switch (outcome) {
      case DraftController::PlacementOutcome::placed: self->showStrip(false); break;
      case DraftController::PlacementOutcome::unplaced:
        if (action.selectedIndex >= 0 && action.selectedIndex < static_cast<int>(session->versions.size())) {
          auto recovery = self->draftRecovery(session->versions[static_cast<std::size_t>(action.selectedIndex)]);
          self->resetDrafts();
          if (!self->present(OverlayPhase::recovery(recovery), "draft_version_unplaced") &&
              self->env_.showTextRecoveryWindow) {
            // The overlay could not take the card: the text must not be lost.
            self->env_.showTextRecoveryWindow(
                recovery.text, self->env_.failureMessage ? self->env_.failureMessage(recovery.reason) : "");
          }
        }
        break;
      case DraftController::PlacementOutcome::failed: self->resetDrafts(); break;
    }
  });
}

void OverlayCoordinator::cancelledUndo(const platform::Uuid& id) {
  const auto* shown = phase().as<OverlayCancelledRecording>();
  if (!shown || shown->id != id) return;
  if (undoingCancelledID_ == id) return;
  const OverlayCancelledRecording card = *shown;
  std::optional<TryAgain> retained;
  if (transcriptionRetry_ && transcriptionRetry_->first == id) retained = transcriptionRetry_->second;
  std::function<runtime::Task<bool>()> undo;
  const bool escape = card.reason == OverlayCancelledRecording::Reason::escape;
  if (!escape) {
    if (!retained) {
      hide("cancelled_undo_unavailable");
      return;
    }
    transcriptionRetry_.reset();
    auto retry = *retained;
    const auto current = session();
    undo = [retry, current]() -> runtime::Task<bool> { co_return co_await retry(current); };
  } else {
    if (!undoCancelledRecording) {
      hide("cancelled_undo_unavailable");
      return;
    }
    auto hook = undoCancelledRecording;
    undo = [hook, id]() -> runtime::Task<bool> {
      co_await hook(id);
      co_return true;
    };
  }
  undoingCancelledID_ = id;
  closedWhileUndoingID_.reset();
  std::weak_ptr<OverlayCoordinator> weak = weak_from_this();
  runtime::spawnOnMain([weak, undo, card, escape, retained]() -> runtime::Task<void> {
    bool ok = false;
    try {
      ok = co_await undo();
    } catch (...) {
      ok = false;
    }
    auto self = weak.lock();
    if (!self) co_return;
    const auto& id = card.id;
    auto kept = self->keptRecording ? self->keptRecording() : std::nullopt;
    const bool stillKept = kept && kept->first == id;
    const bool takenOver = ok && (escape || !stillKept);
    if (self->undoingCancelledID_ == id) self->undoingCancelledID_.reset();
    const auto cardPhase = OverlayPhase::cancelled(card);
    if (takenOver) {
      if (self->discardKeptRecording) self->discardKeptRecording(id);
      if (self->phase() == cardPhase) self->hide("cancelled_undo_unavailable");
      co_return;
    }
    if (stillKept && retained && self->closedWhileUndoingID_ != id &&
        (self->phase() == cardPhase || self->phase().kind() == K::recording)) {
      self->transcriptionRetry_ = std::make_pair(id, *retained);
      self->log("Overlay coordinator: Try again is available again (" + id.toString() + ")");
      co_return;
    }
    if (self->discardKeptRecording) self->discardKeptRecording(id);
    if (self->phase() == cardPhase) self->hide("cancelled_undo_unavailable");
  });
}

}  // namespace zorel
