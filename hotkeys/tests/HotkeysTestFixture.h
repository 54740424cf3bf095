// Fakes shared by the hotkey tests: a recording service that records its
// calls, an overlay that records requests, and a manager wired to a fake key
// source over an in-memory settings store on a manual main actor.
#pragma once

#include "hotkeys/GlobalHotkeyManager.h"
#include "platform/globalkeys/FakeGlobalKeys.h"
#include "runtime/Sleep.h"
#include "settings/tests/SettingsTestFixture.h"

#include <linux/input-event-codes.h>

#include <deque>
#include <string>
#include <vector>

namespace zorel::testing {

class FakeASRService : public ASRServiceProtocol {
 public:
  RecordingState recordingState() const override { return state; }
  MicrophoneStatus micStatus() const override { return mic; }
  void refreshPermissionStates() override { calls.push_back("refreshPermissions"); }
  std::optional<VoiceModelStartBlock> currentModelReadiness() override { return readiness; }
  void captureTypingTarget() override { calls.push_back("captureTarget"); }
  std::optional<std::int32_t> typingTarget() const override { return 4242; }
  runtime::Task<void> start() override {
    calls.push_back("start");
    while (holdStart) co_await runtime::sleepFor(std::chrono::milliseconds(1));
    if (startSucceeds) state = RecordingState::recording;
  }
  std::optional<platform::Uuid> stopWithoutTranscription(bool keepForUndo) override {
    calls.push_back(keepForUndo ? "stopKeep" : "stopDrop");
    state = RecordingState::idle;
    if (!keepForUndo) return std::nullopt;
    kept = CancelledCapture{platform::Uuid::random(), false};
    return kept->id;
  }
  std::optional<platform::Uuid> handleSystemSleep() override {
    calls.push_back("sleep");
    if (state != RecordingState::recording) return std::nullopt;
    state = RecordingState::idle;
    kept = CancelledCapture{platform::Uuid::random(), false};
    return kept->id;
  }
  bool isInputAboveSpeechFloor() override { return aboveFloor; }
  std::optional<InputLevelSnapshot> currentInputLevelSnapshot() override {
    if (snapshots.empty()) return lastSnapshot;
    lastSnapshot = snapshots.front();
    snapshots.pop_front();
    return lastSnapshot;
  }
  bool isLivePipelineRunning() const override { return false; }
  bool offersCaptureStoppedHook() const override { return true; }
  void setOnCaptureStopped(std::function<void()> hook) override { onCaptureStopped = std::move(hook); }
  std::optional<CancelledCapture> cancelledCapture() const override { return kept; }
  void discardCancelledCapture(std::optional<platform::Uuid> id) override {
    calls.push_back("discard");
    if (!id || (kept && kept->id == *id)) kept.reset();
  }
  int count(const std::string& call) const {
    int n = 0;
    for (const auto& c : calls) n += c == call;
    return n;
  }

  RecordingState state = RecordingState::idle;
  MicrophoneStatus mic = MicrophoneStatus::authorized;
  std::optional<VoiceModelStartBlock> readiness;
  bool holdStart = false;
  bool startSucceeds = true;
  bool aboveFloor = false;
  std::deque<InputLevelSnapshot> snapshots;
  std::optional<InputLevelSnapshot> lastSnapshot;
  std::function<void()> onCaptureStopped;
  std::optional<CancelledCapture> kept;
  std::vector<std::string>& calls = ownCalls;
  std::vector<std::string> ownCalls;
};

class RecordingOverlay : public OverlayControlDelegate {
 public:
  explicit RecordingOverlay(std::vector<std::string>& log) : calls(log) {}
  void showRecording(bool isAIMode, bool isDraft) override {
    calls.push_back(std::string("overlay.recording ai=") + (isAIMode ? "1" : "0") + " draft=" + (isDraft ? "1" : "0"));
    showing = true;
  }
  void showVoiceModelNotReady(const VoiceModelStartBlock& block) override {
    calls.push_back("overlay.voiceModel " + block.printed());
  }
  void showNotice(OverlayNotice::Kind kind) override {
    calls.push_back("overlay.notice " + std::string(OverlayNotice::identifier(kind)));
  }
  void clearFailedTranscription() override {
    calls.push_back("overlay.clear");
    showing = false;
  }
  void processingComplete(std::optional<std::uint64_t>) override { calls.push_back("overlay.complete"); }
  bool showsRecordingPhase() const override { return showing; }
  std::vector<std::string>& calls;
  bool showing = false;
};

class HotkeyManagerFixture : public SettingsFixture {
 protected:
  HotkeyManagerFixture()
      : keys(std::make_shared<platform::FakeGlobalKeys>()),
        gate(ShortcutCaptureGate::create(std::chrono::seconds(15),
                                         [] { return runtime::suspendAwareTimerService()->now(); },
                                         [this] { return appActive; })),
        overlay(std::make_shared<RecordingOverlay>(asr.ownCalls)) {}

  ~HotkeyManagerFixture() override {
    if (manager) manager->teardown();
    asr.holdStart = false;
    advance(5);
    settle();
  }

  GlobalHotkeyManager::Environment managerEnvironment() {
    GlobalHotkeyManager::Environment env;
    env.keys = keys;
    env.asr = &asr;
    env.settings = store_.get();
    env.captureGate = gate.get();
    env.trace = &trace;
    env.isAccessibilityTrusted = [this] { return trusted; };
    env.isDraftAvailable = [this] { return draftAvailable; };
    env.isEnhanceProviderReady = [this] { return enhanceReady; };
    env.noteHotkeyActivity = [this](bool hold, double) { asr.calls.push_back(hold ? "activity.hold" : "activity.tap"); };
    env.cancelWarmups = [this](const std::string& r) { asr.calls.push_back("cancelWarmups " + r); };
    env.postEducation = [this](GlobalHotkeyManager::EducationEvent e) {
      asr.calls.push_back(e == GlobalHotkeyManager::EducationEvent::handsFreeStarted ? "edu.handsFree" : "edu.longHold");
    };
    env.openMicrophoneRecovery = [this] { asr.calls.push_back("micRecovery"); };
    env.showAlert = [this](const std::string& t, const std::string&) { asr.calls.push_back("alert " + t); };
    env.beginContextSession = [this](std::optional<std::int32_t>, bool assistant) {
      asr.calls.push_back(std::string("context.begin assistant=") + (assistant ? "1" : "0"));
    };
    env.endContextSession = [this] { asr.calls.push_back("context.end"); };
    env.playStartCue = [this](const std::string& id, const std::string&) { asr.calls.push_back("cue " + id); };
    env.playStopCue = [this](const std::string& id, const std::string&) { asr.calls.push_back("cue " + id); };
    env.pasteLastTranscription = [this] { asr.calls.push_back("pasteLast"); };
    env.uptime = [] { return 1000.0; };
    env.waitForUIReady = [this]() -> runtime::Task<void> {
      while (!uiReady) co_await runtime::sleepFor(std::chrono::milliseconds(1));
    };
    return env;
  }

  runtime::TestRuntime& rt() { return runtime_; }

  // A manager armed with the given Dictate shortcut (default: Right Ctrl).
  void makeManager(HotkeyShortcut dictate = HotkeyShortcut::defaultDictate(),
                   std::optional<HotkeyShortcut> draft = std::nullopt,
                   std::optional<HotkeyShortcut> enhance = std::nullopt) {
    if (!store_) makeStore();
    manager = GlobalHotkeyManager::create(managerEnvironment(), dictate);
    manager->overlayDelegate = overlay;
    manager->stopAndProcessCallback = [this]() -> runtime::Task<void> {
      asr.calls.push_back("process");
      if (asr.onCaptureStopped) asr.onCaptureStopped();
      asr.state = ASRServiceProtocol::RecordingState::idle;
      co_return;
    };
    manager->undoCancelProcessCallback = [this](platform::Uuid) -> runtime::Task<void> {
      asr.calls.push_back("undoProcess");
      co_return;
    };
    settle();
    armed = manager->arm(dictate, draft, enhance);
  }

  // Presses (or releases) a key at the given uptime and lets the main actor run.
  void key(std::uint16_t evdevCode, bool pressed, double uptime) {
    keys->key(evdevCode, pressed, uptime);
    settle();
  }

  std::shared_ptr<platform::FakeGlobalKeys> keys;
  FakeASRService asr;
  DictationLatencyTrace trace{[] { return 1000.0; }, false};
  bool appActive = true;
  std::shared_ptr<ShortcutCaptureGate> gate;
  std::shared_ptr<RecordingOverlay> overlay;
  bool trusted = true;
  bool draftAvailable = true;
  bool enhanceReady = true;
  bool armed = false;
  bool uiReady = true;
  std::shared_ptr<GlobalHotkeyManager> manager;
};

}  // namespace zorel::testing
