#include "hotkeys/tests/HotkeysTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zorel::testing {
namespace {

using H = HotkeyShortcut;
using RS = ASRServiceProtocol::RecordingState;
using Phase = GlobalHotkeyManager::RecordingPhase;
using namespace std::chrono_literals;

bool contains(const std::vector<std::string>& calls, const std::string& c) {
  return std::find(calls.begin(), calls.end(), c) != calls.end();
}
std::ptrdiff_t indexOf(const std::vector<std::string>& calls, const std::string& c) {
  return std::find(calls.begin(), calls.end(), c) - calls.begin();
}

class GlobalHotkeyManagerTest : public HotkeyManagerFixture {};

TEST_F(GlobalHotkeyManagerTest, HoldOf040StopsAtReleaseButQuickTapKeepsRecording) {
  struct Case {
    double held;
    bool stops;
  };
  for (const auto& c : {Case{0.39, false}, Case{0.40, true}}) {
    asr.calls.clear();
    asr.state = RS::idle;
    makeManager();
    ASSERT_TRUE(armed);
    key(KEY_RIGHTCTRL, true, 10.0);
    EXPECT_EQ(asr.state, RS::recording) << c.held;
    key(KEY_RIGHTCTRL, false, 10.0 + c.held);
    EXPECT_EQ(contains(asr.calls, "process"), c.stops) << c.held;
    EXPECT_EQ(contains(asr.calls, "edu.handsFree"), !c.stops) << c.held;
    EXPECT_EQ(asr.state == RS::recording, !c.stops);
    if (!c.stops) {
      // The next press of the key stops the hands-free recording at that press.
      key(KEY_RIGHTCTRL, true, 12.0);
      EXPECT_TRUE(contains(asr.calls, "process"));
      key(KEY_RIGHTCTRL, false, 12.1);
    }
    manager->teardown();
  }
}

TEST_F(GlobalHotkeyManagerTest, LongHoldPostsItsEducationEvent) {
  makeManager();
  key(KEY_RIGHTCTRL, true, 10.0);
  key(KEY_RIGHTCTRL, false, 30.5);
  EXPECT_TRUE(contains(asr.calls, "edu.longHold"));
  EXPECT_TRUE(contains(asr.calls, "activity.hold"));
}

TEST_F(GlobalHotkeyManagerTest, StartOrderShowsOverlayBeforeContextCueAndStart) {
  defaults_.set(SettingsStore::Key::enableSoundEffects, true);
  makeManager();
  key(KEY_RIGHTCTRL, true, 10.0);
  const auto& c = asr.calls;
  EXPECT_LT(indexOf(c, "refreshPermissions"), indexOf(c, "captureTarget"));
  EXPECT_LT(indexOf(c, "captureTarget"), indexOf(c, "overlay.recording ai=0 draft=0"));
  EXPECT_LT(indexOf(c, "overlay.recording ai=0 draft=0"), indexOf(c, "context.begin assistant=0"));
  EXPECT_LT(indexOf(c, "context.begin assistant=0"), indexOf(c, "cue start-Pop"));
  EXPECT_LT(indexOf(c, "cue start-Pop"), indexOf(c, "start"));
  EXPECT_EQ(asr.state, RS::recording);
  EXPECT_EQ(manager->recordingAIIntent, (RecordingAIIntent{false, AIPromptMode::transcriptionEnhancer, false}));
  // Stop: the stop cue plays when capture stops (inside processing).
  key(KEY_RIGHTCTRL, false, 11.0);
  EXPECT_LT(indexOf(c, "process"), indexOf(c, "cue stop-Thud"));
  EXPECT_TRUE(contains(c, "cancelWarmups recording_stop_requested"));
}

TEST_F(GlobalHotkeyManagerTest, UnknownStartSoundStillRecords) {
  defaults_.set(SettingsStore::Key::enableSoundEffects, true);
  defaults_.set(SettingsStore::Key::startSoundType, "Kazoo");
  makeManager();
  key(KEY_RIGHTCTRL, true, 10.0);
  EXPECT_EQ(asr.state, RS::recording);
  for (const auto& call : asr.calls) EXPECT_EQ(call.rfind("cue start-", 0), std::string::npos);
}

TEST_F(GlobalHotkeyManagerTest, MicrophoneAndVoiceModelRefuseTheStart) {
  makeManager();
  asr.mic = MicrophoneStatus::denied;
  key(KEY_RIGHTCTRL, true, 10.0);
  key(KEY_RIGHTCTRL, false, 11.0);
  EXPECT_TRUE(contains(asr.calls, "micRecovery"));
  EXPECT_FALSE(contains(asr.calls, "start"));
  asr.mic = MicrophoneStatus::authorized;
  asr.readiness = VoiceModelStartBlock{VoiceModelStartBlock::Kind::needsConnection, std::nullopt};
  key(KEY_RIGHTCTRL, true, 12.0);
  key(KEY_RIGHTCTRL, false, 13.0);
  EXPECT_TRUE(contains(asr.calls, "overlay.voiceModel needsConnection"));
  EXPECT_TRUE(contains(manager->recentLogLines(), "Recording start skipped: voice model not downloaded (needsConnection)"));
  EXPECT_FALSE(contains(asr.calls, "start"));
  EXPECT_EQ(manager->recordingPhase(), Phase::idle);
}

TEST_F(GlobalHotkeyManagerTest, FailedServiceStartShowsTheAlert) {
  makeManager();
  asr.startSucceeds = false;
  key(KEY_RIGHTCTRL, true, 10.0);
  EXPECT_TRUE(contains(asr.calls, "alert Recording Unavailable"));
  EXPECT_TRUE(contains(asr.calls, "context.end"));
  EXPECT_TRUE(contains(asr.calls, "overlay.clear"));
}

TEST_F(GlobalHotkeyManagerTest, ChordKeySeenBeforeThePressRefusesIt) {
  makeManager({H::kNoKey, H::kCommand});  // either Super
  // The C key-down reaches the tap before the modifier's change reaches the monitor.
  keys->send({platform::GlobalKeyEvent::Type::keyDown, 8, H::kCommand | 0x08, 10.05});
  keys->send({platform::GlobalKeyEvent::Type::flagsChanged, 55, H::kCommand | 0x08, 10.0});
  settle();
  EXPECT_FALSE(contains(asr.calls, "start"));
  EXPECT_NE(manager->lastLogLine().find("key chord (key 50 ms after the press"), std::string::npos);
  EXPECT_FALSE(manager->isHotkeyHeld());
}

TEST_F(GlobalHotkeyManagerTest, ChordKeyAfterThePressDiscardsTheRecording) {
  makeManager({H::kNoKey, H::kCommand});
  key(KEY_LEFTMETA, true, 10.0);
  EXPECT_EQ(asr.state, RS::recording);
  key(KEY_C, true, 10.1);
  EXPECT_TRUE(contains(asr.calls, "stopDrop"));
  EXPECT_FALSE(manager->isHotkeyHeld());
  key(KEY_C, false, 10.15);
  key(KEY_LEFTMETA, false, 10.5);  // the release does nothing now
  EXPECT_FALSE(contains(asr.calls, "process"));
  EXPECT_EQ(manager->recordingPhase(), Phase::idle);
}

TEST_F(GlobalHotkeyManagerTest, KeyLateAfterPressOrAfterQuickTapReleaseIsTyping) {
  makeManager({H::kNoKey, H::kCommand});
  key(KEY_LEFTMETA, true, 10.0);
  key(KEY_C, true, 10.5);  // 0.5 s after the press: the recording goes on
  EXPECT_EQ(asr.state, RS::recording);
  key(KEY_C, false, 10.6);
  key(KEY_LEFTMETA, false, 11.0);
  manager->teardown();
  asr.state = RS::idle;
  asr.calls.clear();
  makeManager({H::kNoKey, H::kCommand});
  key(KEY_LEFTMETA, true, 20.0);
  key(KEY_LEFTMETA, false, 20.1);  // quick tap: latched
  manager->handleChordKey(20.2);   // typed after the release, within 0.4 s of the press
  EXPECT_EQ(asr.state, RS::recording);
  manager->handleChordKey(20.05);  // typed before the release: cancels
  EXPECT_TRUE(contains(asr.calls, "stopDrop"));
}

TEST_F(GlobalHotkeyManagerTest, DraftPressWhileDictateHeldAndAfterALostRelease) {
  defaults_.set(SettingsStore::Key::enableAIProcessing, true);
  makeManager(H::defaultDictate(), H{H::kNoKey, H::kOption});
  ASSERT_TRUE(armed);
  key(KEY_RIGHTCTRL, true, 10.0);
  EXPECT_EQ(manager->activeHeldHotkey(), HotkeyKind::regular);
  // Draft pressed while Right Ctrl is still physically down: ignored.
  keys->send({platform::GlobalKeyEvent::Type::flagsChanged, 58, H::kOption | 0x20 | H::kControl | 0x2000, 10.5});
  settle();
  EXPECT_EQ(manager->activeHeldHotkey(), HotkeyKind::regular);
  keys->send({platform::GlobalKeyEvent::Type::flagsChanged, 58, H::kControl | 0x2000, 10.6});
  settle();
  // Dictate's release got lost: the Draft press finds Ctrl up in its flags.
  keys->send({platform::GlobalKeyEvent::Type::flagsChanged, 58, H::kOption | 0x20, 11.0});
  settle();
  EXPECT_EQ(manager->activeHeldHotkey(), HotkeyKind::ai);
  EXPECT_TRUE(manager->forceDraftProcessing);
}

TEST_F(GlobalHotkeyManagerTest, DraftOrEnhanceWithAIProcessingOffDoNothing) {
  makeManager(H::defaultDictate(), H{H::kNoKey, H::kOption});
  key(KEY_LEFTALT, true, 10.0);
  EXPECT_FALSE(manager->isHotkeyHeld());
  EXPECT_FALSE(contains(asr.calls, "start"));
}

TEST_F(GlobalHotkeyManagerTest, SideSpecificBeatsEitherSide) {
  defaults_.set(SettingsStore::Key::enableAIProcessing, true);
  makeManager(H{61, 0}, H{H::kNoKey, H::kOption});
  key(KEY_RIGHTALT, true, 10.0);
  EXPECT_EQ(manager->activeHeldHotkey(), HotkeyKind::regular);
  key(KEY_RIGHTALT, false, 11.0);
  key(KEY_LEFTALT, true, 12.0);
  EXPECT_EQ(manager->activeHeldHotkey(), HotkeyKind::ai);
  key(KEY_LEFTALT, false, 13.0);
}

TEST_F(GlobalHotkeyManagerTest, DraftUnavailableShowsItsNotice) {
  defaults_.set(SettingsStore::Key::enableAIProcessing, true);
  draftAvailable = false;
  makeManager(H::defaultDictate(), H{H::kNoKey, H::kOption});
  key(KEY_LEFTALT, true, 10.0);
  EXPECT_TRUE(contains(asr.calls, "overlay.notice draftNeedsProvider"));
  EXPECT_FALSE(contains(asr.calls, "start"));
  EXPECT_FALSE(manager->forceAIProcessing);
}

TEST_F(GlobalHotkeyManagerTest, FnAsDictateFollowsTheFunctionBitOnly) {
  makeManager(H::fnAlone());
  key(KEY_FN, true, 10.0);
  EXPECT_EQ(asr.state, RS::recording);
  key(KEY_LEFTALT, true, 10.5);  // another modifier while fn is held: no change
  key(KEY_LEFTALT, false, 10.6);
  EXPECT_FALSE(contains(asr.calls, "process"));
  key(KEY_FN, false, 11.0);
  EXPECT_TRUE(contains(asr.calls, "process"));
}

TEST_F(GlobalHotkeyManagerTest, PickerListeningIgnoresPressesAndEscape) {
  makeManager();
  gate->acquire();
  key(KEY_RIGHTCTRL, true, 10.0);
  EXPECT_FALSE(contains(asr.calls, "start"));
  EXPECT_EQ(manager->lastLogLine(), "Ignoring regular hotkey press while a shortcut picker is listening");
}

TEST_F(GlobalHotkeyManagerTest, EscapeCancelsKeepsForUndoAndOneUndoWorks) {
  makeManager();
  key(KEY_RIGHTCTRL, true, 10.0);
  key(KEY_RIGHTCTRL, false, 10.1);  // hands-free
  EXPECT_TRUE(keys->escapeCaptured());
  key(KEY_ESC, true, 11.0);
  EXPECT_TRUE(contains(asr.calls, "stopKeep"));
  EXPECT_FALSE(keys->escapeCaptured());
  ASSERT_TRUE(manager->cancelledRecording());
  const auto id = manager->cancelledRecording()->id;
  EXPECT_TRUE(rt().run([&]() -> runtime::Task<bool> { co_return co_await manager->undoCancelledRecording(id); }));
  EXPECT_TRUE(contains(asr.calls, "undoProcess"));
  EXPECT_FALSE(rt().run([&]() -> runtime::Task<bool> { co_return co_await manager->undoCancelledRecording(id); }));
  // Escape while nothing records is an ordinary key.
  key(KEY_ESC, true, 12.0);
  EXPECT_EQ(asr.count("stopKeep"), 1);
}

TEST_F(GlobalHotkeyManagerTest, CtrlSuperVPastesLastTranscription) {
  makeManager();
  key(KEY_LEFTCTRL, true, 10.0);
  key(KEY_LEFTMETA, true, 10.1);
  key(KEY_V, true, 10.2);
  EXPECT_EQ(asr.count("pasteLast"), 1);
  key(KEY_LEFTCTRL, false, 10.3);
  key(KEY_V, false, 10.35);
  key(KEY_V, true, 10.4);  // Super+V alone does not paste
  EXPECT_EQ(asr.count("pasteLast"), 1);
}

TEST_F(GlobalHotkeyManagerTest, ReleaseWhileStartingDefersTheStop) {
  makeManager();
  asr.holdStart = true;
  key(KEY_RIGHTCTRL, true, 10.0);
  EXPECT_EQ(manager->recordingPhase(), Phase::starting);
  key(KEY_RIGHTCTRL, false, 11.0);
  EXPECT_FALSE(contains(asr.calls, "process"));
  asr.holdStart = false;
  advance(0.01);
  settle();
  EXPECT_TRUE(contains(asr.calls, "process"));
  EXPECT_EQ(manager->recordingPhase(), Phase::idle);
}

TEST_F(GlobalHotkeyManagerTest, StartAskedDuringStopIsDeferredAndNeedsTheKeyHeld) {
  makeManager();
  // A stop is running: a start is remembered and dropped when the key is up.
  bool releaseStop = false;
  manager->stopAndProcessCallback = [this, &releaseStop]() -> runtime::Task<void> {
    asr.calls.push_back("process");
    while (!releaseStop) co_await runtime::sleepFor(1ms);
    asr.state = RS::idle;
  };
  key(KEY_RIGHTCTRL, true, 10.0);
  key(KEY_RIGHTCTRL, false, 11.0);
  EXPECT_EQ(manager->recordingPhase(), Phase::recording);
  asr.state = RS::idle;  // capture ended; processing still runs
  EXPECT_EQ(manager->recordingPhase(), Phase::stopping);
  const auto result = rt().run([&]() -> runtime::Task<GlobalHotkeyManager::ActionResult> {
    co_return co_await manager->startRecording(false, false);
  });
  EXPECT_EQ(result, GlobalHotkeyManager::ActionResult::deferred);
  releaseStop = true;
  advance(0.01);
  settle();
  EXPECT_EQ(asr.count("start"), 1);  // the key was up: the deferred start is dropped
}

TEST_F(GlobalHotkeyManagerTest, HotTailEndsAfterSevenQuietMeterReadings) {
  makeManager();
  key(KEY_RIGHTCTRL, true, 10.0);
  asr.aboveFloor = true;
  std::int64_t seq = 1;
  asr.snapshots.push_back({seq, true, 0, 0, std::nullopt, true});
  asr.snapshots.push_back({++seq, true, 0, 0, std::nullopt, true});  // loud: count stays 0
  for (int i = 0; i < 7; ++i) asr.snapshots.push_back({++seq, false, 0, 0, std::nullopt, true});
  key(KEY_RIGHTCTRL, false, 11.0);
  advance(0.2);
  settle();
  EXPECT_NE(manager->lastLogLine().find("ended by quiet"), std::string::npos) << manager->lastLogLine();
  EXPECT_TRUE(contains(asr.calls, "process"));
}

TEST_F(GlobalHotkeyManagerTest, HotTailCapsAt180ms) {
  makeManager();
  key(KEY_RIGHTCTRL, true, 10.0);
  asr.aboveFloor = true;
  asr.lastSnapshot = InputLevelSnapshot{1, true, 5.0, 5.0, std::nullopt, false};
  key(KEY_RIGHTCTRL, false, 11.0);
  advance(0.1);
  EXPECT_FALSE(contains(asr.calls, "process"));
  advance(0.1);
  settle();
  EXPECT_EQ(manager->lastLogLine(), "Hot tail at stop; extended capture by 180.0ms (ended by cap)");
  EXPECT_TRUE(contains(asr.calls, "process"));
}

TEST_F(GlobalHotkeyManagerTest, ConfigureValidationOrder) {
  makeStore();
  makeManager();
  struct Case {
    H dictate;
    std::optional<H> draft, enhance;
    const char* message;
  };
  const H rightOption{61, 0}, eitherOption{H::kNoKey, H::kOption}, letter{0, H::kCommand};
  const Case cases[] = {
      {letter, std::nullopt, std::nullopt,
       "Only a single modifier key (\u2325/\u2303/\u2318/\u21e7 or fn) is supported for the recording hotkey."},
      {rightOption, letter, std::nullopt, "Draft shortcut must be a single modifier key (\u2325/\u2303/\u2318/\u21e7 or fn)."},
      {rightOption, rightOption, letter, "Enhance shortcut must be a single modifier key (\u2325/\u2303/\u2318/\u21e7 or fn)."},
      {rightOption, rightOption, std::nullopt, "Draft shortcut cannot match the Dictate shortcut."},
      {eitherOption, std::nullopt, eitherOption, "Enhance shortcut cannot match the Dictate shortcut."},
      {rightOption, eitherOption, eitherOption, "Enhance shortcut cannot match the Draft shortcut."},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(manager->configure(c.dictate, c.draft, c.enhance));
    EXPECT_EQ(manager->lastShortcutValidationError(), std::string(c.message));
    EXPECT_EQ(manager->shortcut(), H::defaultDictate());  // the old configuration stays
  }
  EXPECT_TRUE(manager->configure(rightOption, H{58, 0}, std::nullopt));
  EXPECT_EQ(manager->lastShortcutValidationError(), std::nullopt);
}

TEST_F(GlobalHotkeyManagerTest, InvalidStoredShortcutIsReplacedWhenUIReady) {
  makeStore();
  store_->storeShortcut(H{0, H::kCommand}, SettingsStore::Key::hotkeyShortcut);
  uiReady = false;
  makeManager(H{0, H::kCommand});
  EXPECT_FALSE(armed);
  uiReady = true;
  advance(0.01);
  settle();
  EXPECT_EQ(manager->shortcut(), H::defaultDictate());
  EXPECT_EQ(store_->decodedShortcut(SettingsStore::Key::hotkeyShortcut), H::defaultDictate());
  EXPECT_TRUE(manager->isArmed());
}

TEST_F(GlobalHotkeyManagerTest, RearmWithoutTrustLeavesNothingArmed) {
  makeManager();
  ASSERT_TRUE(manager->isArmed());
  trusted = false;
  EXPECT_FALSE(manager->rearm());
  EXPECT_FALSE(manager->isArmed());
  EXPECT_EQ(manager->lastShortcutValidationError(), "Accessibility permission is required for global hotkeys.");
  EXPECT_FALSE(keys->hasSubscribers());
  trusted = true;
  EXPECT_TRUE(manager->rearm());
}

TEST_F(GlobalHotkeyManagerTest, SleepKeepsTheRecordingForUndo) {
  defaults_.set(SettingsStore::Key::enableAIProcessing, true);
  makeManager();
  key(KEY_RIGHTCTRL, true, 10.0);
  const auto intent = manager->recordingAIIntent;
  const auto id = manager->suspendForSleep();
  ASSERT_TRUE(id);
  ASSERT_TRUE(manager->cancelledRecording());
  EXPECT_EQ(manager->cancelledRecording()->id, *id);
  EXPECT_EQ(manager->cancelledRecording()->aiIntent, intent);
  EXPECT_FALSE(manager->isArmed());
  key(KEY_RIGHTCTRL, false, 11.0);  // no monitor: nothing happens
  EXPECT_FALSE(contains(asr.calls, "process"));
  EXPECT_TRUE(manager->rearm());
}

TEST_F(GlobalHotkeyManagerTest, TeardownIsFinal) {
  makeManager();
  manager->teardown();
  EXPECT_FALSE(manager->arm(H::defaultDictate(), std::nullopt, std::nullopt));
  key(KEY_RIGHTCTRL, true, 10.0);
  EXPECT_FALSE(contains(asr.calls, "start"));
}

}  // namespace
}  // namespace zorel::testing
