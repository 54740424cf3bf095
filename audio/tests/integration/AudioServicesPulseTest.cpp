// The audio services end to end on the private PulseAudio server scripts/test
// starts (48 kHz sine sources, a null sink). Skips when no server is set up.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

#include "audio/AudioDeviceManager.h"
#include "audio/SimpleRecorder.h"
#include "audio/SoundEffectAudioEngine.h"
#include "audio/SoundEffectsService.h"
#include "audio/StreamingCaptureEngine.h"
#include "audio/SystemOutputDucker.h"
#include "platform/audio/PulseAudioSystem.h"
#include "platform/audio/PulseFileRecorder.h"
#include "platform/audio/PulseInputEngine.h"
#include "platform/audio/PulseOutputEngine.h"
#include "platform/defaults/InMemoryUserDefaults.h"

namespace zorel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class AudioServicesPulse : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* server = std::getenv("PULSE_SERVER");
    if (!server || !*server) GTEST_SKIP() << "PULSE_SERVER is not set: no test PulseAudio server (scripts/test starts one)";
    if (!platform::PulseAudioSystem::isServerReachable())
      GTEST_SKIP() << "the PulseAudio server at " << server << " is unreachable";
  }
  // Runs `f` on the main executor and waits for it.
  template <typename F>
  auto onMain(F&& f) {
    std::packaged_task<decltype(f())()> task(std::forward<F>(f));
    auto future = task.get_future();
    main.runSync([&] { task(); });
    return future.get();
  }
  ThreadAudioExecutor main{"test.main"};
  std::shared_ptr<platform::PulseAudioSystem> system = std::make_shared<platform::PulseAudioSystem>();
};

TEST_F(AudioServicesPulse, CapturesTheSineAt16kHz) {
  ThreadAudioExecutor host("com.vorstane.capture.engine"), processing("com.vorstane.streaming.capture.processing");
  auto engine = onMain([&] {
    return std::make_unique<StreamingCaptureEngine>(std::make_shared<platform::PulseInputEngineFactory>(),
                                                    StreamingCaptureEngine::Queues{main, host, processing},
                                                    [] { return StreamingCaptureEngine::InputSelection{}; });
  });
  std::promise<std::optional<CaptureError>> started;
  main.post([&] { engine->start([&](std::optional<CaptureError> e) { started.set_value(e); }); });
  auto future = started.get_future();
  ASSERT_EQ(future.wait_for(5s), std::future_status::ready);
  auto error = future.get();
  ASSERT_FALSE(error) << error->what();
  // Wait until 0.6 s of audio went through the drain (a loaded server may start late).
  std::optional<InputLevelSnapshot> snapshot;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    snapshot = onMain([&] { return engine->tailLevelSnapshot(); });
    if (snapshot && snapshot->processedSeconds >= 0.6) break;
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(snapshot);
  EXPECT_GE(snapshot->processedSeconds, 0.6);
  EXPECT_GE(snapshot->capturedSeconds, snapshot->processedSeconds);
  EXPECT_TRUE(snapshot->isAboveSpeechFloor);
  EXPECT_FALSE(snapshot->trailingQuietStartSeconds);
  auto samples = onMain([&] { return engine->stop(); });
  // At least the 0.6 s processed, at 16 kHz.
  ASSERT_GE(samples.size(), 9600u);
  // 440 Hz at 16 kHz: about 880 zero crossings per second.
  const size_t n = std::min<size_t>(samples.size() - 1000, 4000);
  int crossings = 0;
  for (size_t i = 1001; i < 1000 + n; ++i) crossings += (samples[i - 1] < 0) != (samples[i] < 0);
  EXPECT_NEAR(crossings, 880.0 * static_cast<double>(n) / 16000.0, 8.0);
  onMain([&] {
    engine.reset();
    return 0;
  });
}

TEST_F(AudioServicesPulse, PlaysCuesOnTheOutput) {
  auto service = onMain([&] {
    auto engine = std::make_unique<SoundEffectAudioEngine>(std::make_unique<platform::PulseOutputEngine>(), main);
    return std::make_unique<SoundEffectsService>(
        std::move(engine), CueSettings{[] { return true; }, [] { return std::nullopt; }, [] { return std::nullopt; }});
  });
  auto delay = onMain([&] { return service->playStartCue("start-Pop", CueChannel::start, StartSoundType::pop); });
  ASSERT_TRUE(delay);
  EXPECT_GT(*delay, 0.0);
  EXPECT_LE(*delay, 0.2);
  EXPECT_TRUE(onMain([&] { return service->audioEngine().isEngineRunning(); }));
  // The 44.1 kHz null sink sets the cache rate.
  auto cue = onMain([&] { return service->stopCueBuffer(StopSoundType::thud); });
  ASSERT_TRUE(cue);
  EXPECT_EQ(cue->format().sampleRate, 44100);
  std::this_thread::sleep_for(200ms);
  onMain([&] {
    service->audioEngine().shutdown();
    return 0;
  });
  EXPECT_FALSE(onMain([&] { return service->audioEngine().isEngineRunning(); }));
  onMain([&] {
    service.reset();
    return 0;
  });
}

TEST_F(AudioServicesPulse, DucksAndRestoresTheNullSink) {
  ThreadAudioExecutor queue("com.vorstane.outputducker"), routeQueue("com.vorstane.outputducker.route");
  const auto sink = system->defaultOutputDevice();
  ASSERT_TRUE(sink);
  ASSERT_TRUE(system->setOutputVolume(*sink, 0.5f));
  const fs::path state = fs::temp_directory_path() / ("zorel-duck-" + std::to_string(::getpid()) + ".json");
  SystemOutputDucker ducker(SystemOutputDucker::Environment{system, &main, &queue, &routeQueue,
                                                            [] { return std::nullopt; }, state.string(),
                                                            [](const std::string&) {}});
  std::promise<void> ducked;
  main.post([&] { ducker.begin([&] { ducked.set_value(); }); });
  ASSERT_EQ(ducked.get_future().wait_for(5s), std::future_status::ready);
  EXPECT_EQ(system->outputVolume(*sink), 0.0f);  // a null sink is neither headphones nor built in
  EXPECT_TRUE(fs::exists(state));
  ducker.endImmediately();
  EXPECT_NEAR(*system->outputVolume(*sink), 0.5f, 1e-3);
  EXPECT_FALSE(fs::exists(state));
  system->setOutputVolume(*sink, 1.0f);
}

TEST_F(AudioServicesPulse, ListsTheServersInputs) {
  platform::InMemoryUserDefaults defaults;
  platform::NotificationCenter center([](std::function<void()> f) { f(); }, [] { return true; });
  auto manager = onMain([&] {
    return std::make_unique<AudioDeviceManager>(AudioDeviceManager::Environment{system, &defaults, &center, &main});
  });
  auto devices = onMain([&] { return manager->availableInputDevices(); });
  std::vector<std::string> uids;
  for (const auto& d : devices) uids.push_back(d.uid);
  EXPECT_NE(std::find(uids.begin(), uids.end(), "zorel_test_sine"), uids.end());
  EXPECT_NE(std::find(uids.begin(), uids.end(), "zorel_test_null_source"), uids.end());
  EXPECT_EQ(std::find(uids.begin(), uids.end(), "zorel_test_sink.monitor"), uids.end());
  EXPECT_TRUE(onMain([&] { return manager->setPreferredInputDevice(std::string("zorel_test_sine")); }));
  EXPECT_EQ(onMain([&] { return manager->validatedPreferredInputDeviceUID(); }), "zorel_test_sine");
  EXPECT_FALSE(onMain([&] { return manager->setPreferredInputDevice(std::string("zorel_test_sink")); }));
  onMain([&] {
    manager.reset();
    return 0;
  });
}

TEST_F(AudioServicesPulse, RecordsSegmentFiles) {
  const fs::path dir = fs::temp_directory_path() / ("zorel-rec-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto recorder = onMain([&] {
    return std::make_unique<SimpleRecorder>(SimpleRecorder::Environment{
        std::make_shared<platform::PulseFileRecorderFactory>(), &main, [] { return std::nullopt; },
        [](const std::optional<std::string>&) { return true; }, [] { return std::nullopt; }});
  });
  const std::string path = (dir / "take.caf").string();
  onMain([&] {
    recorder->start(path);
    return 0;
  });
  // The test server's sine source hands audio over in large blocks: wait until
  // samples reached the disk (32 kB is one second at 16 kHz).
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  auto bytesOnDisk = [&] {
    uintmax_t total = 0;
    for (const auto& e : fs::directory_iterator(dir)) total += e.is_regular_file() ? e.file_size() : 0;
    return total;
  };
  while (bytesOnDisk() < 16000 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
  EXPECT_GE(bytesOnDisk(), 16000u);
  auto files = onMain([&] { return recorder->stop(); });
  ASSERT_TRUE(files);
  // The first file is the one asked for; the test source's gaps between its
  // blocks may look like dead audio and open further segments beside it.
  ASSERT_GE(files->size(), 1u);
  EXPECT_EQ(files->front(), path);
  std::promise<void> finalized;
  main.post([&] { recorder->waitForFinalization(0.25, [&] { finalized.set_value(); }); });
  ASSERT_EQ(finalized.get_future().wait_for(5s), std::future_status::ready);
  sf_count_t frames = 0;
  for (const auto& file : *files) {
    EXPECT_EQ(fs::path(file).parent_path(), dir);
    SF_INFO info{};
    SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
    ASSERT_TRUE(f) << file;
    EXPECT_EQ(info.samplerate, 16000);
    EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_CAF);
    frames += info.frames;
    sf_close(f);
  }
  EXPECT_GT(frames, 0);
  onMain([&] {
    recorder.reset();
    return 0;
  });
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zorel
