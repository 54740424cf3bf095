// Key press to recording start: from the moment a Right Ctrl press is read
// by the key source (evdev records written into a pipe stand in for the
// keyboard) to the recording service's start call, with every collaborator
// a fake that answers at once. Target: under 20 ms of own overhead at the
// 99th percentile. Reports p50 and p99 in milliseconds.
#include "hotkeys/GlobalHotkeyManager.h"
#include "platform/defaults/InMemoryUserDefaults.h"
#include "platform/globalkeys/EvdevGlobalKeys.h"
#include "platform/keychain/InMemoryKeychain.h"
#include "platform/notifications/NotificationCenter.h"
#include "runtime/Runtime.h"
#include "runtime/SyncWait.h"
#include "settings/SettingsStore.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace zorel;
using Clock = std::chrono::steady_clock;

class InstantASR : public ASRServiceProtocol {
 public:
  RecordingState recordingState() const override { return state; }
  MicrophoneStatus micStatus() const override { return MicrophoneStatus::authorized; }
  void refreshPermissionStates() override {}
  std::optional<VoiceModelStartBlock> currentModelReadiness() override { return std::nullopt; }
  void captureTypingTarget() override {}
  std::optional<std::int32_t> typingTarget() const override { return std::nullopt; }
  runtime::Task<void> start() override {
    startedAt.store(Clock::now().time_since_epoch().count());
    state = RecordingState::recording;
    co_return;
  }
  std::optional<platform::Uuid> stopWithoutTranscription(bool) override {
    state = RecordingState::idle;
    return std::nullopt;
  }
  std::optional<platform::Uuid> handleSystemSleep() override { return std::nullopt; }
  bool isInputAboveSpeechFloor() override { return false; }
  std::optional<InputLevelSnapshot> currentInputLevelSnapshot() override { return std::nullopt; }
  bool isLivePipelineRunning() const override { return false; }
  bool offersCaptureStoppedHook() const override { return false; }
  void setOnCaptureStopped(std::function<void()>) override {}
  std::optional<CancelledCapture> cancelledCapture() const override { return std::nullopt; }
  void discardCancelledCapture(std::optional<platform::Uuid>) override {}

  std::atomic<RecordingState> state{RecordingState::idle};
  std::atomic<Clock::rep> startedAt{0};
};

void writeKey(int fd, std::uint16_t code, int value) {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  input_event ev{};
  ev.input_event_sec = ts.tv_sec;
  ev.input_event_usec = ts.tv_nsec / 1000;
  ev.type = EV_KEY;
  ev.code = code;
  ev.value = value;
  [[maybe_unused]] auto n = ::write(fd, &ev, sizeof ev);
}

void BM_KeyPressToRecordingStart(benchmark::State& state) {
  platform::InMemoryUserDefaults defaults;
  platform::NotificationCenter center([](std::function<void()> job) { runtime::mainExecutor()->post(std::move(job)); },
                                      [] { return runtime::isOnMainActor(); });
  SettingsStore::Environment senv;
  senv.defaults = &defaults;
  senv.notifications = &center;
  senv.keychain = std::make_shared<platform::InMemoryKeychain>();
  senv.underTests = true;
  SettingsStore settings(senv);

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    state.SkipWithError("pipe");
    return;
  }
  platform::EvdevGlobalKeys::Options options;
  options.inputDirectory = "/nonexistent-input";
  options.extraStreams = {fds[0]};
  auto keys = std::make_shared<platform::EvdevGlobalKeys>(options);
  InstantASR asr;

  GlobalHotkeyManager::Environment env;
  env.keys = keys;
  env.asr = &asr;
  env.settings = &settings;
  env.isAccessibilityTrusted = [] { return true; };
  std::shared_ptr<GlobalHotkeyManager> manager;
  auto setup = [&]() -> runtime::Task<void> {
    manager = GlobalHotkeyManager::create(env, HotkeyShortcut::defaultDictate());
    manager->stopAndProcessCallback = [&asr]() -> runtime::Task<void> {
      asr.state = ASRServiceProtocol::RecordingState::idle;
      co_return;
    };
    manager->arm(HotkeyShortcut::defaultDictate(), std::nullopt, std::nullopt);
    co_return;
  };
  runtime::syncWait(runtime::spawnOnMain(setup).value());

  std::vector<double> latencies;
  for (auto _ : state) {
    asr.startedAt = 0;
    const auto pressed = Clock::now();
    writeKey(fds[1], KEY_RIGHTCTRL, 1);
    while (asr.startedAt.load() == 0) std::this_thread::yield();
    const auto started = Clock::time_point(Clock::duration(asr.startedAt.load()));
    latencies.push_back(std::chrono::duration<double, std::milli>(started - pressed).count());
    state.PauseTiming();
    writeKey(fds[1], KEY_RIGHTCTRL, 0);  // a hold of 0 s: a quick tap keeps recording
    writeKey(fds[1], KEY_RIGHTCTRL, 1);  // the next press stops it
    writeKey(fds[1], KEY_RIGHTCTRL, 0);
    while (asr.state.load() != ASRServiceProtocol::RecordingState::idle ||
           manager->recordingPhase() != GlobalHotkeyManager::RecordingPhase::idle)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    state.ResumeTiming();
  }
  std::sort(latencies.begin(), latencies.end());
  if (!latencies.empty()) {
    state.counters["p50_ms"] = latencies[latencies.size() / 2];
    state.counters["p99_ms"] = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
  }
  auto teardown = [&]() -> runtime::Task<void> {
    manager->teardown();
    manager.reset();
    co_return;
  };
  runtime::syncWait(runtime::spawnOnMain(teardown).value());
  keys.reset();
  ::close(fds[1]);
}

BENCHMARK(BM_KeyPressToRecordingStart)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace
