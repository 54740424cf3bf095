#include "hotkeys/GlobalHotkeyManager.h"

#include "audio/SoundType.h"
#include "diagnostics/DebugLogger.h"
#include "runtime/AsyncDeadline.h"
#include "runtime/Cancellation.h"
#include "runtime/Sleep.h"
#include "runtime/Uptime.h"
#include "settings/SettingsStore.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace zorel {

namespace {
constexpr std::uint64_t kFunctionBit = 0x800000;
constexpr HotkeyKind kKinds[] = {HotkeyKind::regular, HotkeyKind::ai, HotkeyKind::enhance};

std::string boolText(bool b) { return b ? "true" : "false"; }

long wholeMillis(double seconds) { return static_cast<long>(seconds * 1000.0); }
}  // namespace

std::string_view rawValue(HotkeyKind kind) {
  switch (kind) {
    case HotkeyKind::regular: return "regular";
    case HotkeyKind::ai: return "ai";
    case HotkeyKind::enhance: return "enhance";
  }
  return {};
}

std::string_view GlobalHotkeyManager::rawValue(RecordingPhase phase) {
  switch (phase) {
    case RecordingPhase::idle: return "idle";
    case RecordingPhase::starting: return "starting";
    case RecordingPhase::recording: return "recording";
    case RecordingPhase::stopping: return "stopping";
  }
  return {};
}

std::string_view GlobalHotkeyManager::rawValue(ActionResult result) {
  switch (result) {
    case ActionResult::executed: return "executed";
    case ActionResult::deferred: return "deferred";
    case ActionResult::skipped: return "skipped";
  }
  return {};
}

std::shared_ptr<GlobalHotkeyManager> GlobalHotkeyManager::create(Environment env, HotkeyShortcut shortcut) {
  auto manager = std::shared_ptr<GlobalHotkeyManager>(new GlobalHotkeyManager(std::move(env), shortcut));
  manager->isASRRunningCached_ = manager->env_.asr->isRecording();
  std::weak_ptr<GlobalHotkeyManager> weak = manager;
  manager->gateObservation_ = manager->gate().observeDidChange([weak] {
    if (auto self = weak.lock()) self->applyShortcutCaptureGate();
  });
  auto reconfigure = [weak]() -> runtime::Task<void> {
    auto wait = [weak]() -> runtime::Task<void> {
      std::function<runtime::Task<void>()> waitFn;
      if (auto self = weak.lock()) waitFn = self->env_.waitForUIReady;
      if (waitFn) co_await waitFn();
    };
    co_await wait();
    if (auto self = weak.lock()) co_await self->reconfigureWhenUIReady();
  };
  runtime::spawnOnMain(reconfigure);
  return manager;
}

GlobalHotkeyManager::GlobalHotkeyManager(Environment env, HotkeyShortcut shortcut)
    : env_(std::move(env)), shortcut_(shortcut) {}

GlobalHotkeyManager::~GlobalHotkeyManager() {
  if (gateObservation_) gate().removeObserver(*gateObservation_);
}

ShortcutCaptureGate& GlobalHotkeyManager::gate() const {
  return env_.captureGate ? *env_.captureGate : ShortcutCaptureGate::shared();
}

DictationLatencyTrace& GlobalHotkeyManager::trace() const {
  return env_.trace ? *env_.trace : DictationLatencyTrace::shared();
}

void GlobalHotkeyManager::log(std::string line) {
  if (recentLogLines_.size() >= 16) recentLogLines_.erase(recentLogLines_.begin());
  recentLogLines_.push_back(line);
  DebugLogger::shared().log(line, DebugLogger::LogLevel::debug, logSource_);
}

double GlobalHotkeyManager::now() const { return env_.uptime ? env_.uptime() : runtime::uptimeSeconds(); }

bool GlobalHotkeyManager::trusted() const {
  if (env_.isAccessibilityTrusted) return env_.isAccessibilityTrusted();
  return env_.keys && !env_.keys->unavailableReason();
}

bool GlobalHotkeyManager::aiEnabled() const {
  return env_.isAIProcessingEnabled ? env_.isAIProcessingEnabled() : env_.settings->enableAIProcessing();
}

bool GlobalHotkeyManager::enhanceReady() const {
  if (env_.isEnhanceProviderReady) return env_.isEnhanceProviderReady();
  return env_.settings->enableAIProcessing() && env_.settings->isAIProviderConfigured();
}

bool GlobalHotkeyManager::draftAvailable() const {
  if (env_.isDraftAvailable) return env_.isDraftAvailable();
  auto& s = *env_.settings;
  return s.enableAIProcessing() && s.isAIProviderConfigured() && s.captureScreenText() && s.useOCRForScreenCapture() &&
         env_.screenCaptureAccess && env_.screenCaptureAccess();
}

bool GlobalHotkeyManager::noDraftOrEnhanceStored() const {
  return !env_.settings->decodedShortcut(SettingsStore::Key::aiHotkeyShortcut) &&
         !env_.settings->decodedShortcut(SettingsStore::Key::enhanceHotkeyShortcut);
}

std::optional<ModifierHotkey> GlobalHotkeyManager::armedHotkey(HotkeyKind kind) const {
  switch (kind) {
    case HotkeyKind::regular: return regularHotkey_;
    case HotkeyKind::ai: return aiHotkey_;
    case HotkeyKind::enhance: return enhanceHotkey_;
  }
  return std::nullopt;
}

GlobalHotkeyManager::RecordingPhase GlobalHotkeyManager::recordingPhase() const {
  if (startRequestedByHotkey_ || isStartInProgress_ || activeStartOperationID_) return RecordingPhase::starting;
  if (env_.asr->isRecording()) return RecordingPhase::recording;
  if (isStopInProgress_) return RecordingPhase::stopping;
  return RecordingPhase::idle;
}

void GlobalHotkeyManager::refreshRunningCacheAndTapFlag() {
  isASRRunningCached_ = env_.asr->isRecording();
  if (commandTap_) commandTap_->setRecording(isASRRunningCached_ && !gate().isCapturing());
}

void GlobalHotkeyManager::setTapWatchesChordKeys(bool watches) {
  if (commandTap_) commandTap_->setWatchesChordKeys(watches);
}

// ---- monitors and press handling ----

void GlobalHotkeyManager::installFlagsMonitors() {
  if (flagsMonitor_ || !env_.keys) return;
  const auto generation = lifecycleGeneration_;
  std::weak_ptr<GlobalHotkeyManager> weak = weak_from_this();
  flagsMonitor_ = env_.keys->subscribe([weak, generation](const platform::GlobalKeyEvent& e) {
    if (e.type != platform::GlobalKeyEvent::Type::flagsChanged) return;
    auto self = weak.lock();
    if (!self || self->lifecycleGeneration_ != generation) return;
    self->handleFlagsChanged(e.keyCode, e.flags, e.uptime);
  });
}

void GlobalHotkeyManager::removeFlagsMonitors() { flagsMonitor_.reset(); }

void GlobalHotkeyManager::handleFlagsChanged(std::uint16_t k, std::uint64_t f, double t) {
  if (hotkeyModifierBaseFromKeyCode(k)) {
    applyModifierKeyCode(k, f, activeModifierState_);
    activeModifierState_ = mergeModifierFlags(f, activeModifierState_);
  }
  std::optional<std::pair<HotkeyKind, ModifierHotkey>> kept;
  for (auto kind : kKinds) {
    auto hk = armedHotkey(kind);
    if (!hk || hk->isFn() || !hk->matchesKeyCode(k)) continue;
    if (!kept) {
      kept = {kind, *hk};
      continue;
    }
    const bool laterEither = hk->matchesEitherSide, keptEither = kept->second.matchesEitherSide;
    const bool keptRegular = kept->first == HotkeyKind::regular;
    if ((laterEither && keptEither && keptRegular) || (!laterEither && keptEither) ||
        (!laterEither && !keptEither && keptRegular)) {
      kept = {kind, *hk};
    }
  }
  if (kept) {
    if (kept->second.isDownInModifierState(activeModifierState_)) handleHotkeyPress(kept->first, f, t);
    else handleHotkeyRelease(kept->first, t);
    return;
  }
  std::optional<HotkeyKind> fnKind;
  for (auto kind : kKinds) {
    auto hk = armedHotkey(kind);
    if (hk && hk->isFn()) {
      fnKind = kind;
      break;
    }
  }
  if (!fnKind) return;
  const bool pressed = f & kFunctionBit;
  auto it = lastFnPressed_.find(*fnKind);
  if (it != lastFnPressed_.end() && it->second == pressed) return;
  lastFnPressed_[*fnKind] = pressed;
  log("Fn state changed: kind=" + std::string(zorel::rawValue(*fnKind)) + " pressed=" + boolText(pressed));
  if (pressed) handleHotkeyPress(*fnKind, f, t);
  else handleHotkeyRelease(*fnKind, t);
}

bool GlobalHotkeyManager::isHeldHotkeyStillDown(HotkeyKind held, std::uint64_t f) const {
  auto hk = armedHotkey(held);
  if (!hk) return true;
  return hk->isDownInDeviceFlags(f);
}

std::optional<double> GlobalHotkeyManager::chordKeyDownAtPress(HotkeyKind kind, double t) const {
  auto hk = armedHotkey(kind);
  if (!hk || !commandTap_) return std::nullopt;
  std::optional<double> best;
  for (const auto& k : commandTap_->recentKeyDowns(t)) {
    if (k.uptime - t < 0.4 && hk->isDownInDeviceFlags(k.modifierFlagsRawValue)) {
      if (!best || k.uptime < *best) best = k.uptime;
    }
  }
  return best;
}

void GlobalHotkeyManager::handleHotkeyPress(HotkeyKind kind, std::uint64_t f, double t) {
  if (gate().isCapturing()) {
    log("Ignoring " + std::string(zorel::rawValue(kind)) + " hotkey press while a shortcut picker is listening");
    return;
  }
  if (kind != HotkeyKind::regular && !aiEnabled()) return;
  if (isHotkeyHeld_) {
    const bool otherHeld = activeHeldHotkey_ && *activeHeldHotkey_ != kind;
    if (otherHeld && isHeldHotkeyStillDown(*activeHeldHotkey_, f)) return;
    if (otherHeld) {
      auto hk = armedHotkey(*activeHeldHotkey_);
      if (hk && hk->isFn()) lastFnPressed_[*activeHeldHotkey_] = false;
    }
    log("Detected stale " + (activeHeldHotkey_ ? std::string(zorel::rawValue(*activeHeldHotkey_)) : std::string("?")) +
        " hotkey held state after a missing release event; resetting before handling the " +
        std::string(zorel::rawValue(kind)) + " press");
    isHotkeyHeld_ = false;
    activeHeldHotkey_.reset();
    hotkeyPressStartTime_.reset();
    startedByCurrentPress_ = false;
  }
  const auto phase = recordingPhase();
  const bool busy = phase == RecordingPhase::starting || phase == RecordingPhase::recording;
  std::optional<double> chord;
  if (!busy) chord = chordKeyDownAtPress(kind, t);
  if (chord) {
    log("Hotkey pressed as part of a key chord (key " + std::to_string(wholeMillis(*chord - t)) +
        " ms after the press, seen before it was handled); not recording");
    chordablePress_.reset();
  } else {
    isHotkeyHeld_ = true;
    activeHeldHotkey_ = kind;
    hotkeyPressStartTime_ = t;
    chordablePress_.reset();
    forceAIProcessing = kind != HotkeyKind::regular;
    forceDraftProcessing = kind == HotkeyKind::ai;
    if (busy) {
      startedByCurrentPress_ = false;
      trace().setPendingStopKey(DictationLatencyTrace::PendingStopKey{t, DictationLatencyTrace::KeySource::press});
      std::weak_ptr<GlobalHotkeyManager> weak = weak_from_this();
      const auto generation = lifecycleGeneration_;
      auto stop = [weak, generation]() -> runtime::Task<void> {
        auto self = weak.lock();
        if (!self || self->lifecycleGeneration_ != generation) co_return;
        self->refreshRunningCacheAndTapFlag();
        const auto result = co_await self->stopRecording();
        if (result == ActionResult::skipped)
          self->log("Hotkey press ignored (stop skipped), phase=" + std::string(rawValue(self->recordingPhase())));
      };
      runtime::spawnOnMain(stop);
    } else {
      startedByCurrentPress_ = true;
      chordablePress_ = ChordablePress{t, std::nullopt};
      trace().setPendingStopKey(std::nullopt);
      beginHotkeyStart();
    }
  }
  setTapWatchesChordKeys(isHotkeyHeld_ && startedByCurrentPress_);
}

void GlobalHotkeyManager::handleHotkeyRelease(HotkeyKind kind, double t) {
  if (!isHotkeyHeld_ || activeHeldHotkey_ != kind) return;
  isHotkeyHeld_ = false;
  activeHeldHotkey_.reset();
  if (startedByCurrentPress_) {
    bool hold = true;
    if (hotkeyPressStartTime_) {
      const double d = t - *hotkeyPressStartTime_;
      if (env_.noteHotkeyActivity) env_.noteHotkeyActivity(d >= 0.4, d);
      if (d < 0.4 && env_.postEducation) env_.postEducation(EducationEvent::handsFreeStarted);
      if (d >= 20 && env_.postEducation) env_.postEducation(EducationEvent::longHoldRecording);
      hold = d >= env_.quickTapThreshold;
    }
    if (hold) {
      trace().setPendingStopKey(DictationLatencyTrace::PendingStopKey{t, DictationLatencyTrace::KeySource::release});
      std::weak_ptr<GlobalHotkeyManager> weak = weak_from_this();
      const auto generation = lifecycleGeneration_;
      auto stop = [weak, generation]() -> runtime::Task<void> {
        auto self = weak.lock();
        if (!self || self->lifecycleGeneration_ != generation) co_return;
        co_await self->stopRecording();
      };
      runtime::spawnOnMain(stop);
      chordablePress_.reset();
    } else if (chordablePress_) {
      chordablePress_->latchedAt = t;
    }
  }
  startedByCurrentPress_ = false;
  hotkeyPressStartTime_.reset();
  setTapWatchesChordKeys(false);
}

void GlobalHotkeyManager::handleChordKey(double u) {
  if (!chordablePress_ || u < chordablePress_->start || u - chordablePress_->start >= 0.4) return;
  if (chordablePress_->latchedAt && u > *chordablePress_->latchedAt) return;
  const bool latched = chordablePress_->latchedAt.has_value();
  chordablePress_.reset();
  if (!latched) {
    isHotkeyHeld_ = false;
    activeHeldHotkey_.reset();
    hotkeyPressStartTime_.reset();
    startedByCurrentPress_ = false;
    setTapWatchesChordKeys(false);
  }
  if (isStopInProgress_) {
    clearPendingStart();
    return;
  }
  if (recordingPhase() == RecordingPhase::idle) return;
  const auto keptFn = lastFnPressed_;
  const auto keptState = activeModifierState_;
  if (env_.asr->isRecording()) {
    env_.asr->stopWithoutTranscription(false);
  } else if (auto o = overlay()) {
    o->clearFailedTranscription();
  }
  resetPressState();
  lastFnPressed_ = keptFn;
  activeModifierState_ = keptState;
  if (flagsMonitor_) {
    removeFlagsMonitors();
    installFlagsMonitors();
  }
  refreshRunningCacheAndTapFlag();
}

void GlobalHotkeyManager::clearPressState() {
  lastFnPressed_.clear();
  activeModifierState_ = 0;
  isHotkeyHeld_ = false;
  activeHeldHotkey_.reset();
  hotkeyPressStartTime_.reset();
  chordablePress_.reset();
  startedByCurrentPress_ = false;
  setTapWatchesChordKeys(false);
}

void GlobalHotkeyManager::clearPendingStart() {
  pendingStartRequest_ = false;
  pendingStartRequestTime_.reset();
  pendingIsAIMode_ = false;
  pendingIsDraft_ = false;
}

void GlobalHotkeyManager::resetPressState() {
  ++lifecycleGeneration_;
  clearPressState();
  forceAIProcessing = false;
  forceDraftProcessing = false;
  recordingAIIntent.reset();
  isStartInProgress_ = false;
  startRequestedByHotkey_ = false;
  isStopInProgress_ = false;
  pendingStopRequest_ = false;
  clearPendingStart();
}

// ---- start, stop, cancel, undo ----

void GlobalHotkeyManager::beginHotkeyStart() {
  const auto generation = lifecycleGeneration_;
  const bool isAIMode = aiEnabled() && (forceAIProcessing || noDraftOrEnhanceStored());
  const bool draftUnavailable = forceDraftProcessing && !draftAvailable();
  const bool enhanceUnavailable = forceAIProcessing && !forceDraftProcessing && !enhanceReady();
  const bool isDraft = forceDraftProcessing;
  startRequestedByHotkey_ = true;
  std::weak_ptr<GlobalHotkeyManager> weak = weak_from_this();
  auto start = [weak, generation, draftUnavailable, enhanceUnavailable, isAIMode, isDraft]() -> runtime::Task<void> {
    auto self = weak.lock();
    if (!self || self->lifecycleGeneration_ != generation) co_return;
    if (draftUnavailable && !self->env_.asr->isRecording()) {
      self->startRequestedByHotkey_ = false;
      self->reportDraftUnavailable();
      co_return;
    }
    if (enhanceUnavailable && !self->env_.asr->isRecording()) {
      self->startRequestedByHotkey_ = false;
      self->forceAIProcessing = false;
      self->forceDraftProcessing = false;
      if (auto o = self->overlay())
        o->showNotice(self->env_.settings->isAPIKeyLockedInKeychain() ? OverlayNotice::Kind::aiKeyLocked
                                                                      : OverlayNotice::Kind::enhanceNeedsProvider);
      co_return;
    }
    const auto result = co_await self->startRecording(isAIMode, isDraft);
    if (self->lifecycleGeneration_ == generation) self->startRequestedByHotkey_ = false;
    switch (result) {
      case ActionResult::executed:
        self->log("ASR service starting (press-and-hold), isAIMode=" + boolText(isAIMode));
        break;
      case ActionResult::skipped:
        self->log("Hotkey press ignored (start skipped), phase=" + std::string(rawValue(self->recordingPhase())));
        break;
      case ActionResult::deferred: break;
    }
  };
  runtime::spawnOnMain(start);
}

void GlobalHotkeyManager::reportDraftUnavailable() {
  forceAIProcessing = false;
  forceDraftProcessing = false;
  auto o = overlay();
  if (!o) return;
  auto& s = *env_.settings;
  if (s.enableAIProcessing() && s.isAIProviderConfigured()) o->showNotice(OverlayNotice::Kind::draftNeedsScreen);
  else if (s.isAPIKeyLockedInKeychain()) o->showNotice(OverlayNotice::Kind::aiKeyLocked);
  else o->showNotice(OverlayNotice::Kind::draftNeedsProvider);
}

void GlobalHotkeyManager::clearActiveStartOperation(const platform::Uuid& id) {
  if (activeStartOperationID_ == id) activeStartOperationID_.reset();
}

runtime::Task<GlobalHotkeyManager::ActionResult> GlobalHotkeyManager::startRecording(bool isAIMode, bool isDraft) {
  auto self = shared_from_this();
  const auto generation = lifecycleGeneration_;
  const auto started = std::chrono::steady_clock::now();
  auto elapsedMs = [started] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  };
  if (activeStartOperationID_) co_return ActionResult::skipped;
  if (isStopInProgress_) {
    pendingStartRequest_ = true;
    pendingStartRequestTime_ = now();
    pendingIsAIMode_ = isAIMode;
    pendingIsDraft_ = isDraft;
    co_return ActionResult::deferred;
  }
  if (env_.asr->isRecording()) {
    clearPendingStart();
    co_return ActionResult::skipped;
  }
  if (env_.asr->recordingState() == ASRServiceProtocol::RecordingState::transcribing || isStartInProgress_)
    co_return ActionResult::skipped;
  clearPendingStart();
  isStartInProgress_ = true;
  const auto operation = platform::Uuid::random();
  activeStartOperationID_ = operation;

  env_.asr->refreshPermissionStates();
  if (env_.asr->micStatus() != MicrophoneStatus::authorized) {
    isStartInProgress_ = false;
    if (env_.openMicrophoneRecovery) env_.openMicrophoneRecovery();
    clearActiveStartOperation(operation);
    co_return ActionResult::skipped;
  }
  if (auto block = env_.asr->currentModelReadiness()) {
    isStartInProgress_ = false;
    if (auto o = overlay()) o->showVoiceModelNotReady(*block);
    log("Recording start skipped: voice model not downloaded (" + block->printed() + ")");
    clearActiveStartOperation(operation);
    co_return ActionResult::skipped;
  }
  IntentSinkState sink;
  if (env_.intentSink) sink = env_.intentSink();
  RecordingAIIntent intent;
  if (sink.isStartingWithoutResult) {
    intent.usesAI = isAIMode && !sink.skipsAI;
    intent.neverUsesAI = sink.skipsAI;
  } else {
    intent.usesAI = isAIMode;
    intent.neverUsesAI = false;
  }
  intent.promptMode = (isAIMode && isDraft) ? AIPromptMode::assistant : env_.settings->aiPromptMode();
  recordingAIIntent = intent;
  env_.asr->captureTypingTarget();
  if (auto o = overlay()) o->showRecording(isAIMode, isDraft);
  log("Hotkey: overlay presented in ~" + std::to_string(elapsedMs()) + "ms");
  co_await runtime::yieldNow();
  if (lifecycleGeneration_ != generation) {
    if (auto o = overlay(); o && o->showsRecordingPhase()) o->clearFailedTranscription();
    isStartInProgress_ = false;
    clearActiveStartOperation(operation);
    co_return ActionResult::skipped;
  }
  const bool wantsAIContext = env_.settings->enableAIProcessing() && (isAIMode || noDraftOrEnhanceStored()) &&
                              !(recordingAIIntent && recordingAIIntent->neverUsesAI);
  const bool assistant = recordingAIIntent && recordingAIIntent->promptMode == AIPromptMode::assistant;
  if (env_.beginContextSession) env_.beginContextSession(env_.asr->typingTarget(), wantsAIContext && assistant);
  if (wantsAIContext) {
    if (env_.settings->selectedAIProvider() == AIProviderSource::chatgpt) {
      if (env_.warmUpChatGPT) env_.warmUpChatGPT();
    } else if (env_.settings->isAIProviderConfigured()) {
      if (auto url = env_.settings->effectiveAIBaseURL(); url && env_.prewarmProvider) env_.prewarmProvider(*url);
    }
  }
  if (env_.settings->enableSoundEffects()) {
    if (env_.prewarmCues) env_.prewarmCues(false);
    playStartCue();
  }
  co_await env_.asr->start();
  clearActiveStartOperation(operation);
  if (lifecycleGeneration_ != generation) {
    if (env_.asr->isRecording()) env_.asr->stopWithoutTranscription(false);
    if (env_.endContextSession) env_.endContextSession();
    if (auto o = overlay(); o && o->showsRecordingPhase()) o->clearFailedTranscription();
    isStartInProgress_ = false;
    refreshRunningCacheAndTapFlag();
    co_return ActionResult::skipped;
  }
  log("Hotkey: asrService.start() returned in ~" + std::to_string(elapsedMs()) + "ms");
  refreshRunningCacheAndTapFlag();
  if (!env_.asr->isRecording()) {
    if (auto o = overlay()) o->clearFailedTranscription();
    if (env_.endContextSession) env_.endContextSession();
    if (env_.showAlert)
      env_.showAlert("Recording Unavailable", "We couldn't start recording. Check your microphone device and try again.");
  }
  refreshRunningCacheAndTapFlag();
  isStartInProgress_ = false;
  if (pendingStopRequest_) {
    pendingStopRequest_ = false;
    clearPendingStart();
    co_await stopRecording();
  }
  co_return ActionResult::executed;
}

runtime::Task<void> GlobalHotkeyManager::startPendingIfNeeded() {
  if (!pendingStartRequest_) co_return;
  const bool isAIMode = pendingIsAIMode_, isDraft = pendingIsDraft_;
  clearPendingStart();
  if (!isHotkeyHeld_) co_return;
  forceAIProcessing = isAIMode;
  forceDraftProcessing = isDraft;
  co_await startRecording(isAIMode, isDraft);
}

runtime::Task<GlobalHotkeyManager::ActionResult> GlobalHotkeyManager::stopRecording() {
  auto self = shared_from_this();
  const auto generation = lifecycleGeneration_;
  if (isStartInProgress_) {
    pendingStopRequest_ = true;
    co_return ActionResult::deferred;
  }
  const bool recording = env_.asr->isRecording();
  if (recording && !isStopInProgress_) {
    isStopInProgress_ = true;
    pendingStopRequest_ = false;
    const bool ok = co_await performStop(generation);
    if (!ok || lifecycleGeneration_ != generation || runtime::isCancelled()) co_return ActionResult::skipped;
    refreshRunningCacheAndTapFlag();
    isStopInProgress_ = false;
    pendingStopRequest_ = false;
    co_await startPendingIfNeeded();
    co_return ActionResult::executed;
  }
  if (recording && isStopInProgress_) {
    pendingStopRequest_ = true;
    co_return ActionResult::skipped;
  }
  if (!recording && isStopInProgress_) {
    pendingStopRequest_ = true;
    co_return ActionResult::deferred;
  }
  pendingStopRequest_ = false;
  co_return ActionResult::skipped;
}

runtime::Task<bool> GlobalHotkeyManager::performStop(std::uint64_t generation) {
  auto self = shared_from_this();
  if (lifecycleGeneration_ != generation || runtime::isCancelled()) co_return false;
  if (!env_.asr->isRecording()) {
    isASRRunningCached_ = false;
    refreshRunningCacheAndTapFlag();
    co_return true;
  }
  if (env_.cancelWarmups) env_.cancelWarmups("recording_stop_requested");
  auto& tr = trace();
  const auto traceID = tr.beginTrace();
  tr.mark(DictationLatencyTrace::Mark::hotTailStart, traceID);
  if (env_.asr->isInputAboveSpeechFloor()) co_await extendHotTail(generation);
  tr.mark(DictationLatencyTrace::Mark::hotTailEnd, traceID);
  if (lifecycleGeneration_ != generation || runtime::isCancelled()) co_return false;
  if (!env_.asr->isRecording()) {
    isASRRunningCached_ = false;
    refreshRunningCacheAndTapFlag();
    co_return true;
  }
  if (stopAndProcessCallback) {
    auto callback = stopAndProcessCallback;
    const bool hooked = env_.asr->offersCaptureStoppedHook();
    if (hooked) {
      std::weak_ptr<GlobalHotkeyManager> weak = weak_from_this();
      env_.asr->setOnCaptureStopped([weak] {
        if (auto s = weak.lock()) s->playStopCue();
      });
    }
    co_await callback();
    if (hooked) env_.asr->setOnCaptureStopped(nullptr);
    else playStopCue();
  } else {
    env_.asr->stopWithoutTranscription(false);
    playStopCue();
    if (auto o = overlay()) o->processingComplete(std::nullopt);
  }
  if (lifecycleGeneration_ != generation || runtime::isCancelled()) co_return false;
  refreshRunningCacheAndTapFlag();
  co_return true;
}

runtime::Task<void> GlobalHotkeyManager::extendHotTail(std::uint64_t generation) {
  auto self = shared_from_this();
  using namespace std::chrono;
  auto* timers = runtime::timerService().get();
  const auto t0 = timers->now();
  auto elapsed = [&] { return duration_cast<nanoseconds>(runtime::timerService()->now() - t0); };
  const auto cap = milliseconds(180);
  auto s0 = env_.asr->currentInputLevelSnapshot();
  const bool countingMode = !s0 || s0->timelineUnavailable;
  const double reference = countingMode ? 0 : s0->capturedSeconds;
  std::int64_t lastSequence = s0 ? s0->sequence : 0;
  bool first = !s0;
  int quietCount = 0;
  std::string reason = "lifecycle";
  while (elapsed() < cap) {
    const auto remaining = cap - elapsed();
    try {
      co_await runtime::sleepFor(std::min<nanoseconds>(remaining, milliseconds(15)));
    } catch (const runtime::CancellationError&) {
      reason = "lifecycle";
      break;
    }
    if (lifecycleGeneration_ != generation || runtime::isCancelled()) {
      reason = "lifecycle";
      break;
    }
    if (!env_.asr->isRecording() || env_.asr->isLivePipelineRunning()) {
      reason = "capture ended";
      break;
    }
    auto s = env_.asr->currentInputLevelSnapshot();
    if (!s) {
      reason = "capture ended";
      break;
    }
    if (countingMode || s->timelineUnavailable) {
      const bool unchanged = !first && s->sequence == lastSequence;
      if (!unchanged) {
        if (!s->isAboveSpeechFloor) ++quietCount;
        else quietCount = 0;
      }
      first = false;
      lastSequence = s->sequence;
      if (quietCount > 6) {
        reason = "quiet";
        break;
      }
    } else if (s->trailingQuietStartSeconds &&
               s->processedSeconds - std::max(*s->trailingQuietStartSeconds, reference) >= 0.0995) {
      reason = "quiet";
      break;
    }
    if (elapsed() > nanoseconds(179'999'999)) {
      reason = "cap";
      break;
    }
  }
  if (reason == "lifecycle" && elapsed() >= cap) reason = "cap";
  char ms[32];
  std::snprintf(ms, sizeof ms, "%.1f", duration<double, std::milli>(elapsed()).count());
  log("Hot tail at stop; extended capture by " + std::string(ms) + "ms (ended by " + reason + ")");
}

void GlobalHotkeyManager::playStartCue() {
  auto& s = *env_.settings;
  if (!s.enableSoundEffects()) return;
  auto type = startSoundTypeFromName(s.startSoundType());
  if (!type || !s.enableSoundEffects() || !env_.playStartCue) return;
  const std::string name(storedName(*type));
  env_.playStartCue("start-" + name, name);
}

void GlobalHotkeyManager::playStopCue() {
  auto& s = *env_.settings;
  if (!s.enableSoundEffects()) return;
  auto type = stopSoundTypeFromName(s.stopSoundType());
  if (!type) return;
  if (env_.prewarmCues) env_.prewarmCues(false);
  if (!s.enableSoundEffects() || !env_.playStopCue) return;
  const std::string name(storedName(*type));
  env_.playStopCue("stop-" + name, name);
}

void GlobalHotkeyManager::cancelActiveRecording() {
  if (!env_.asr->isRecording()) return;
  const bool keptAI = forceAIProcessing, keptDraft = forceDraftProcessing;
  const auto keptIntent = recordingAIIntent;
  if (auto id = env_.asr->stopWithoutTranscription(true)) {
    cancelledRecording_ = CancelledRecording{*id, keptAI, keptDraft, keptIntent};
  }
  forceAIProcessing = false;
  forceDraftProcessing = false;
  recordingAIIntent.reset();
  refreshRunningCacheAndTapFlag();
  clearPressState();
}

runtime::Task<bool> GlobalHotkeyManager::undoCancelledRecording(platform::Uuid id) {
  auto self = shared_from_this();
  const auto kept = cancelledRecording_;
  if (!kept || kept->id != id || !undoCancelProcessCallback) co_return false;
  if (recordingPhase() != RecordingPhase::idle ||
      env_.asr->recordingState() != ASRServiceProtocol::RecordingState::idle)
    co_return false;
  cancelledRecording_.reset();
  const auto generation = lifecycleGeneration_;
  forceAIProcessing = kept->forceAIProcessing;
  forceDraftProcessing = kept->forceDraftProcessing;
  recordingAIIntent = kept->aiIntent;
  env_.asr->captureTypingTarget();
  isStopInProgress_ = true;
  auto callback = undoCancelProcessCallback;
  co_await callback(id);
  if (lifecycleGeneration_ == generation) {
    isStopInProgress_ = false;
    pendingStopRequest_ = false;
    co_await startPendingIfNeeded();
    co_return true;
  }
  if (!cancelledRecording_) cancelledRecording_ = kept;
  co_return true;
}

void GlobalHotkeyManager::stopAfterCaptureInterruption(std::function<bool()> isStillCurrent) {
  std::weak_ptr<GlobalHotkeyManager> weak = weak_from_this();
  const auto generation = lifecycleGeneration_;
  auto task = [weak, generation, isStillCurrent]() -> runtime::Task<void> {
    auto self = weak.lock();
    if (!self || self->lifecycleGeneration_ != generation) co_return;
    if (!(isStillCurrent && isStillCurrent()) || !self->env_.asr->isRecording() || self->isStartInProgress_ ||
        self->isStopInProgress_)
      co_return;
    self->isASRRunningCached_ = true;
    if (self->commandTap_) self->commandTap_->setRecording(!self->gate().isCapturing());
    const auto result = co_await self->stopRecording();
    self->log("Stopped recording after capture interruption (" + std::string(rawValue(result)) + ")");
  };
  runtime::spawnOnMain(task);
}

void GlobalHotkeyManager::onRecordingStopped() {
  if (commandTap_) commandTap_->setRecording(env_.asr->isRecording() && !gate().isCapturing());
}

void GlobalHotkeyManager::resetForceAIProcessing() {
  forceAIProcessing = false;
  forceDraftProcessing = false;
  recordingAIIntent.reset();
}

// ---- configuration and lifecycle ----

runtime::Task<void> GlobalHotkeyManager::reconfigureWhenUIReady() {
  if (isInvalidated_) co_return;
  if (!ModifierHotkey::fromShortcut(shortcut_)) {
    const auto fallback = HotkeyShortcut::defaultDictate();
    auto stored = env_.settings->decodedShortcut(SettingsStore::Key::hotkeyShortcut);
    shortcut_ = fallback;
    if (stored && *stored != fallback) env_.settings->storeShortcut(fallback, SettingsStore::Key::hotkeyShortcut);
    configure(shortcut_, std::nullopt, std::nullopt);
  } else {
    configure(shortcut_, aiShortcut_, enhanceShortcut_);
  }
}

bool GlobalHotkeyManager::syncCommandTap() {
  if (commandTap_) return true;
  std::unique_ptr<HotkeyCommandEventTap> tap;
  if (env_.makeCommandTap) {
    tap = env_.makeCommandTap();
  } else {
    tap = std::make_unique<HotkeyCommandEventTap>(env_.keys);
  }
  if (!tap) return false;
  std::weak_ptr<GlobalHotkeyManager> weak = weak_from_this();
  if (!tap->callbackRegistrationID()) {
    const bool ok = tap->registerCallbacks(
        [weak] {
          auto self = weak.lock();
          if (self && !self->gate().isCapturing()) self->cancelActiveRecording();
        },
        [weak] {
          auto self = weak.lock();
          if (self && self->gate().isCapturing()) return;
          if (self && self->env_.pasteLastTranscription) self->env_.pasteLastTranscription();
        },
        [weak](double uptime) {
          if (auto self = weak.lock()) self->handleChordKey(uptime);
        });
    if (!ok) return false;
  }
  tap->setRecording(env_.asr->isRecording() && !gate().isCapturing());
  commandTap_ = std::move(tap);
  return true;
}

bool GlobalHotkeyManager::configure(const HotkeyShortcut& dictate, std::optional<HotkeyShortcut> draft,
                                    std::optional<HotkeyShortcut> enhance) {
  if (!trusted()) {
    lastShortcutValidationError_ = "Accessibility permission is required for global hotkeys.";
    removeFlagsMonitors();
    commandTap_.reset();
    return false;
  }
  syncCommandTap();
  const auto regular = ModifierHotkey::fromShortcut(dictate);
  if (!regular) {
    lastShortcutValidationError_ =
        "Only a single modifier key (\u2325/\u2303/\u2318/\u21e7 or fn) is supported for the recording hotkey.";
    return false;
  }
  std::optional<ModifierHotkey> ai, enh;
  if (draft && !(ai = ModifierHotkey::fromShortcut(*draft))) {
    lastShortcutValidationError_ = "Draft shortcut must be a single modifier key (\u2325/\u2303/\u2318/\u21e7 or fn).";
    return false;
  }
  if (enhance && !(enh = ModifierHotkey::fromShortcut(*enhance))) {
    lastShortcutValidationError_ =
        "Enhance shortcut must be a single modifier key (\u2325/\u2303/\u2318/\u21e7 or fn).";
    return false;
  }
  if (draft && *draft == dictate) {
    lastShortcutValidationError_ = "Draft shortcut cannot match the Dictate shortcut.";
    return false;
  }
  if (enhance && *enhance == dictate) {
    lastShortcutValidationError_ = "Enhance shortcut cannot match the Dictate shortcut.";
    return false;
  }
  if (enhance && draft && *enhance == *draft) {
    lastShortcutValidationError_ = "Enhance shortcut cannot match the Draft shortcut.";
    return false;
  }
  shortcut_ = dictate;
  aiShortcut_ = draft;
  enhanceShortcut_ = enhance;
  regularHotkey_ = regular;
  aiHotkey_ = ai;
  enhanceHotkey_ = enh;
  lastShortcutValidationError_.reset();
  clearPressState();
  installFlagsMonitors();
  log("Hotkey configured: recording=" + dictate.displayComponents() +
      " draft=" + (draft ? draft->displayComponents() : std::string("nil")) +
      " enhance=" + (enhance ? enhance->displayComponents() : std::string("nil")));
  return true;
}

bool GlobalHotkeyManager::arm(const HotkeyShortcut& dictate, std::optional<HotkeyShortcut> draft,
                              std::optional<HotkeyShortcut> enhance) {
  if (isInvalidated_) return false;
  if (!isHotkeyHeld_) {
    removeFlagsMonitors();
    commandTap_.reset();
    return configure(dictate, draft, enhance);
  }
  if (!trusted()) return false;
  installFlagsMonitors();
  syncCommandTap();
  setTapWatchesChordKeys(isHotkeyHeld_ && startedByCurrentPress_);
  return isArmed();
}

bool GlobalHotkeyManager::rearm() {
  removeFlagsMonitors();
  commandTap_.reset();
  resetPressState();
  if (!trusted()) {
    lastShortcutValidationError_ = "Accessibility permission is required for global hotkeys.";
    return false;
  }
  syncCommandTap();
  installFlagsMonitors();
  if (commandTap_) commandTap_->setRecording(env_.asr->isRecording() && !gate().isCapturing());
  lastShortcutValidationError_.reset();
  return isArmed();
}

void GlobalHotkeyManager::applyShortcutCaptureGate() {
  if (commandTap_) commandTap_->setRecording(env_.asr->isRecording() && !gate().isCapturing());
}

std::optional<platform::Uuid> GlobalHotkeyManager::suspendForSleep() {
  removeFlagsMonitors();
  commandTap_.reset();
  const bool keptAI = forceAIProcessing, keptDraft = forceDraftProcessing;
  const auto keptIntent = recordingAIIntent;
  auto id = env_.asr->handleSystemSleep();
  if (id) cancelledRecording_ = CancelledRecording{*id, keptAI, keptDraft, keptIntent};
  resetPressState();
  isASRRunningCached_ = env_.asr->isRecording();
  return id;
}

void GlobalHotkeyManager::teardown() {
  isInvalidated_ = true;
  ++lifecycleGeneration_;
  removeFlagsMonitors();
  commandTap_.reset();
  clearPressState();
  startRequestedByHotkey_ = false;
}

}  // namespace zorel
