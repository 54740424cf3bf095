// Runs against the private PulseAudio server scripts/test starts (null sink,
// null source, 48 kHz sine source on a socket of its own). Skips when no
// server is configured.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/audio/PulseAudioSystem.h"
#include "platform/audio/PulseFileRecorder.h"
#include "platform/audio/PulseInputEngine.h"
#include "platform/audio/PulseOutputEngine.h"

namespace zorel::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class PulseIntegration : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* server = std::getenv("PULSE_SERVER");
    if (!server || !*server) GTEST_SKIP() << "PULSE_SERVER is not set: no test PulseAudio server (scripts/test starts one)";
    if (!PulseAudioSystem::isServerReachable()) GTEST_SKIP() << "the PulseAudio server at " << server << " is unreachable";
  }
  std::optional<AudioDeviceInfo> byUid(const std::string& uid) { return system.deviceWithUID(uid); }
  PulseAudioSystem system;
};

TEST_F(PulseIntegration, ListsInputsWithoutMonitorsAndOutputs) {
  auto devices = system.devices();
  ASSERT_TRUE(devices);
  auto sine = byUid("zorel_test_sine");
  ASSERT_TRUE(sine);
  EXPECT_EQ(sine->inputChannels, 1u);
  EXPECT_EQ(sine->sampleRate, 48000);
  EXPECT_TRUE(byUid("zorel_test_null_source"));
  auto sink = byUid("zorel_test_sink");
  ASSERT_TRUE(sink);
  EXPECT_GT(sink->outputChannels, 0u);
  EXPECT_EQ(sink->inputChannels, 0u);
  EXPECT_FALSE(byUid("zorel_test_sink.monitor"));  // a monitor is not an input
  EXPECT_EQ(system.defaultOutputDevice(), sink->id);
}

TEST_F(PulseIntegration, SetsTheDefaultInputAndNotifiesListeners) {
  std::mutex m;
  std::condition_variable cv;
  int events = 0;
  ASSERT_TRUE(system.addDeviceListListener([&] {
    std::lock_guard lock(m);
    ++events;
    cv.notify_all();
  }));
  // The other sine source, so tests recording from the default meanwhile still hear a sine.
  auto alternative = byUid("zorel_test_sine_alt");
  auto sine = byUid("zorel_test_sine");
  ASSERT_TRUE(alternative && sine);
  EXPECT_EQ(system.setDefaultInputDevice(alternative->id), 0);
  EXPECT_EQ(system.defaultInputDevice(), alternative->id);
  {
    std::unique_lock lock(m);
    EXPECT_TRUE(cv.wait_for(lock, 3s, [&] { return events > 0; }));
  }
  EXPECT_EQ(system.setDefaultInputDevice(sine->id), 0);
  EXPECT_EQ(system.defaultInputDevice(), sine->id);
  EXPECT_NE(system.setDefaultInputDevice(byUid("zorel_test_sink")->id), 0);  // an output is refused
}

TEST_F(PulseIntegration, ReadsAndWritesTheOutputVolume) {
  auto sink = byUid("zorel_test_sink");
  ASSERT_TRUE(sink);
  ASSERT_TRUE(system.hasOutputVolume(sink->id));
  const auto before = system.outputVolume(sink->id);
  ASSERT_TRUE(before);
  ASSERT_TRUE(system.setOutputVolume(sink->id, 0.0f));
  EXPECT_EQ(system.outputVolume(sink->id), 0.0f);
  ASSERT_TRUE(system.setOutputVolume(sink->id, 0.6f));
  EXPECT_NEAR(*system.outputVolume(sink->id), 0.6f, 1e-3);
  EXPECT_FALSE(system.setOutputVolume(sink->id, 1.5f));
  EXPECT_FALSE(system.hasOutputVolume(byUid("zorel_test_sine")->id));  // inputs have no output volume
  system.setOutputVolume(sink->id, *before);
}

TEST_F(PulseIntegration, CapturesTheSineSourceInFloat) {
  PulseInputEngine engine;
  AudioGraphError error;
  auto format = engine.bindInputDevice(0, error);
  ASSERT_TRUE(format) << error.message;
  EXPECT_EQ(format->sampleRate, 48000);
  EXPECT_EQ(format->channelCount, 1u);
  EXPECT_TRUE(format->isFloat32);
  const auto bound = engine.currentDevice();
  EXPECT_TRUE(bound == byUid("zorel_test_sine")->id || bound == byUid("zorel_test_sine_alt")->id);
  std::mutex m;
  std::vector<float> got;
  ASSERT_TRUE(engine.attachSink(
      *format,
      [&](const float* const* buffers, uint32_t count, int64_t frames, const uint64_t*) {
        ASSERT_EQ(count, 1u);
        std::lock_guard lock(m);
        got.insert(got.end(), buffers[0], buffers[0] + frames);
      },
      error));
  ASSERT_TRUE(engine.prepareAndStart(error)) << error.message;
  EXPECT_TRUE(engine.isRunning());
  const auto deadline = std::chrono::steady_clock::now() + 3s;
  while (std::chrono::steady_clock::now() < deadline) {
    {
      std::lock_guard lock(m);
      if (got.size() >= 9600) break;
    }
    std::this_thread::sleep_for(10ms);
  }
  engine.teardown();
  EXPECT_FALSE(engine.isRunning());
  std::lock_guard lock(m);
  ASSERT_GE(got.size(), 9600u);
  // A 440 Hz sine: about 2 * 440 zero crossings per second.
  int crossings = 0;
  float peak = 0;
  for (size_t i = 1; i < 9600; ++i) {
    crossings += (got[i - 1] < 0) != (got[i] < 0);
    peak = std::max(peak, std::fabs(got[i]));
  }
  EXPECT_NEAR(crossings, 176, 6);
  EXPECT_GT(peak, 0.01f);
}

TEST_F(PulseIntegration, BindingAMissingDeviceFailsWithCode3) {
  PulseInputEngine engine;
  AudioGraphError error;
  EXPECT_FALSE(engine.bindInputDevice(0x3000, error));
  EXPECT_EQ(error.code, 3);
  EXPECT_EQ(error.message.rfind("binding input device 12288 failed (OSStatus ", 0), 0u);
}

TEST_F(PulseIntegration, PlaysABufferAndReportsCompletion) {
  PulseOutputEngine output;
  auto candidates = output.outputFormatCandidates();
  EXPECT_EQ(candidates[0].sampleRate, 44100);
  std::string error;
  ASSERT_TRUE(output.start({44100, 1}, error)) << error;
  EXPECT_TRUE(output.isRunning());
  auto buffer = AudioPcmBuffer::make({44100, 1}, 4410);
  buffer->setFrameLength(4410);
  for (uint32_t i = 0; i < 4410; ++i) buffer->channelData(0)[i] = 0.2f * std::sin(0.06f * i);
  std::atomic<int> first{0}, second{0};
  output.schedule(0, buffer, 0.8f, [&] { ++first; });
  output.schedule(0, buffer, 0.8f, [&] { ++second; });  // interrupts the first
  EXPECT_EQ(first.load(), 1);
  const auto deadline = std::chrono::steady_clock::now() + 3s;
  while (second.load() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(second.load(), 1);
  output.stop();
  EXPECT_FALSE(output.isRunning());
}

class PulseFileIntegration : public PulseIntegration {
 protected:
  void SetUp() override {
    PulseIntegration::SetUp();
    if (IsSkipped()) return;
    dir = fs::temp_directory_path() / ("zorel-pulse-rec-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(PulseFileIntegration, RecordsPrivate16BitFiles) {
  PulseFileRecorderFactory factory;
  const auto path = (dir / "take.wav").string();
  auto rec = factory.create(path, FileRecordingSettings{16000});
  std::atomic<bool> finished{false};
  rec->onFinished = [&](bool) { finished = true; };
  ASSERT_TRUE(rec->prepareToRecord());
  ASSERT_TRUE(rec->record());
  // Wait for the sine to arrive (a loaded server may take a moment), then a little more.
  float power = -160;
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (power <= -40.0f && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
    rec->updateMeters();
    power = rec->averagePower(0);
  }
  EXPECT_GT(power, -40.0f);  // the sine source is loud
  std::this_thread::sleep_for(300ms);
  rec->stop();
  EXPECT_TRUE(finished);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  ASSERT_TRUE(f);
  EXPECT_EQ(info.samplerate, 16000);
  EXPECT_EQ(info.channels, 1);
  EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
  EXPECT_GT(info.frames, 3000);
  sf_close(f);
}

TEST_F(PulseFileIntegration, NeverWritesThroughALinkOrOverAFile) {
  PulseFileRecorderFactory factory;
  const auto target = dir / "victim.txt";
  { std::ofstream(target) << "keep"; }
  const auto link = dir / "link.caf";
  fs::create_symlink(target, link);
  EXPECT_THROW(factory.create(link.string(), FileRecordingSettings{16000}), std::runtime_error);
  const auto existing = dir / "existing.caf";
  { std::ofstream(existing) << "keep"; }
  EXPECT_THROW(factory.create(existing.string(), FileRecordingSettings{16000}), std::runtime_error);
  EXPECT_EQ(fs::file_size(existing), 4u);
  std::ifstream in(target);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "keep");
  EXPECT_THROW(factory.create((dir / "x.mp3").string(), FileRecordingSettings{16000}), std::runtime_error);
}

}  // namespace
}  // namespace zorel::platform
