#include "audio/StreamingCaptureEngine.h"

#include <gtest/gtest.h>

#include <cmath>

#include "audio/ManualAudioExecutor.h"
#include "audio/internal/AudioLog.h"
#include "platform/audio/FakeInputEngine.h"

namespace zorel {
namespace {

using platform::AudioGraphError;
using platform::FakeInputEngineFactory;

struct LogCapture {
  std::vector<std::string> lines;
  LogCapture() {
    audiolog::setObserver([this](audiolog::Level, std::string_view m, std::string_view) { lines.emplace_back(m); });
  }
  ~LogCapture() { audiolog::setObserver(nullptr); }
  int count(std::string_view needle) const {
    int n = 0;
    for (const auto& l : lines) n += l.find(needle) != std::string::npos;
    return n;
  }
};

class StreamingCaptureEngineTest : public ::testing::Test {
 protected:
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  ManualAudioExecutor main{clock}, host{clock}, processing{clock};
  std::shared_ptr<FakeInputEngineFactory> factory = std::make_shared<FakeInputEngineFactory>();
  uint32_t selectedDevice = 0;
  LogCapture log;
  std::unique_ptr<StreamingCaptureEngine> engine;
  std::vector<double> levels;

  void SetUp() override {
    engine = std::make_unique<StreamingCaptureEngine>(
        factory, StreamingCaptureEngine::Queues{main, host, processing},
        [this] { return StreamingCaptureEngine::InputSelection{selectedDevice, "Test Mic", selectedDevice != 0}; });
    engine->onAudioLevel = [this](double l) { levels.push_back(l); };
  }

  std::optional<CaptureError> startAndWait() {
    bool done = false;
    std::optional<CaptureError> result;
    engine->start([&](std::optional<CaptureError> e) {
      done = true;
      result = std::move(e);
    });
    main.runPending();
    EXPECT_TRUE(done);
    return result;
  }

  // Renders `ms` milliseconds of a tone at `amplitude` in 10 ms blocks, draining as time passes.
  void speak(int ms, float amplitude) {
    const double rate = factory->script->format.sampleRate;
    const int frames = static_cast<int>(rate / 100);
    for (int t = 0; t < ms; t += 10) {
      std::vector<float> block(static_cast<size_t>(frames));
      for (int i = 0; i < frames; ++i) block[static_cast<size_t>(i)] = amplitude * std::sin(0.1f * static_cast<float>(i));
      factory->latest()->render(block, 1);
      main.advance(10'000'000);
    }
  }
};

TEST_F(StreamingCaptureEngineTest, CapturesAt16kHzAndReturnsEverythingOnStop) {
  ASSERT_FALSE(startAndWait());
  EXPECT_EQ(engine->captureState(), StreamingCaptureEngine::CaptureState::capturing);
  EXPECT_TRUE(engine->isCapturing());
  EXPECT_EQ(log.count("Capture input: Test Mic (system default, id 0)"), 1);
  EXPECT_EQ(log.count("(new engine, sr=48000, ch=1, interleaved=true)"), 1);
  speak(1000, 0.5f);
  auto samples = engine->stop();
  EXPECT_NEAR(static_cast<double>(samples.size()), 16000.0, 40.0);
  EXPECT_EQ(engine->captureState(), StreamingCaptureEngine::CaptureState::idle);
  ASSERT_FALSE(levels.empty());
  EXPECT_EQ(levels.back(), 0.0);  // 0 at every stop
  EXPECT_EQ(log.count("Capture stopped (in-memory): " + std::to_string(samples.size()) + " samples"), 1);
  EXPECT_EQ(log.count("restarts=0, droppedRingSamples=0"), 1);
  EXPECT_EQ(log.count("In-memory capture first audio after"), 1);
  // Stop on an idle engine: empty, 0 sent again.
  levels.clear();
  EXPECT_TRUE(engine->stop().empty());
  EXPECT_EQ(levels, std::vector<double>{0.0});
}

TEST_F(StreamingCaptureEngineTest, SecondSessionReusesTheEngineUnlessTheDeviceChanged) {
  ASSERT_FALSE(startAndWait());
  engine->stop();
  main.runPending();
  ASSERT_FALSE(startAndWait());
  EXPECT_EQ(log.count("(reused engine"), 1);
  EXPECT_EQ(factory->madeCount(), 1u);
  engine->stop();
  main.runPending();
  selectedDevice = 7;
  ASSERT_FALSE(startAndWait());
  EXPECT_EQ(factory->madeCount(), 2u);
  EXPECT_EQ(log.count("Capture input: Test Mic (chosen mic, id 7)"), 1);
  engine->stop();
  main.runPending();
  // The input's format changed between dictations: a new engine at the new rate.
  factory->script->format.sampleRate = 44100;
  ASSERT_FALSE(startAndWait());
  EXPECT_EQ(factory->madeCount(), 3u);
  EXPECT_EQ(log.count("(new engine, sr=44100, ch=1"), 1);
  speak(500, 0.5f);
  EXPECT_NEAR(static_cast<double>(engine->stop().size()), 8000.0, 40.0);
}

TEST_F(StreamingCaptureEngineTest, StartWhileStartingOrCapturing) {
  bool firstDone = false;
  std::optional<CaptureError> first;
  engine->start([&](std::optional<CaptureError> e) {
    firstDone = true;
    first = e;
  });
  std::optional<CaptureError> second;
  engine->start([&](std::optional<CaptureError> e) { second = e; });
  ASSERT_TRUE(second);
  EXPECT_STREQ(second->what(), "Capture engine is transitioning state");
  main.runPending();
  ASSERT_TRUE(firstDone);
  EXPECT_FALSE(first);
  bool third = false;
  engine->start([&](std::optional<CaptureError> e) { third = !e; });
  EXPECT_TRUE(third);  // already capturing: returns at once
  engine->stop();
}

TEST_F(StreamingCaptureEngineTest, StopDuringStartMakesThePendingStartFail) {
  std::optional<CaptureError> result;
  bool done = false;
  engine->start([&](std::optional<CaptureError> e) {
    done = true;
    result = e;
  });
  EXPECT_TRUE(engine->stop().empty());
  main.runPending();
  ASSERT_TRUE(done);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->kind(), CaptureError::Kind::captureAlreadyStartingOrStopping);
  EXPECT_NE(engine->captureState(), StreamingCaptureEngine::CaptureState::capturing);
  EXPECT_FALSE(engine->isCapturing());
}

TEST_F(StreamingCaptureEngineTest, StartFailuresRollBackToIdle) {
  struct Case {
    std::function<void(platform::FakeInputScript&)> script;
    std::string description;
  };
  const std::vector<Case> cases = {
      {[](auto& s) { s.format.isFloat32 = false; }, "Invalid microphone format (sampleRate=48000.0, channels=1)"},
      {[](auto& s) { s.format = {0, 1, true, true}; }, "Invalid microphone format (sampleRate=0.0, channels=1)"},
      {[](auto& s) { s.bindFailures.push_back({3, "binding input device 7 failed (OSStatus -10867)"}); },
       "Microphone could not be selected (binding input device 7 failed (OSStatus -10867))"},
      {[](auto& s) { s.attachFailures.push_back({1, "attach/connect raised X: boom"}); },
       "Audio engine setup raised an exception (attach/connect raised X: boom)"},
      {[](auto& s) { s.runningAfterStart = false; }, "Failed to start live audio capture engine"},
  };
  for (const auto& c : cases) {
    factory->script = std::make_shared<platform::FakeInputScript>();
    c.script(*factory->script);
    auto error = startAndWait();
    ASSERT_TRUE(error) << c.description;
    EXPECT_EQ(error->what(), c.description);
    EXPECT_EQ(engine->captureState(), StreamingCaptureEngine::CaptureState::idle);
    EXPECT_FALSE(engine->captureSessionID());
    EXPECT_EQ(log.count("In-memory capture start failed: " + c.description), 1);
    main.runPending();
  }
  // After the failures a normal start works.
  factory->script = std::make_shared<platform::FakeInputScript>();
  EXPECT_FALSE(startAndWait());
  engine->stop();
}

TEST_F(StreamingCaptureEngineTest, DeviceLossRestartsAndKeepsSamplesAcrossSegments) {
  ASSERT_FALSE(startAndWait());
  speak(500, 0.5f);
  engine->preferredInputDeviceDisconnected();
  engine->preferredInputDeviceDisconnected();  // a second notice finds the restart running
  main.advance(1'000'000);
  EXPECT_EQ(log.count("Restarting in-memory capture (deviceChange)"), 1);
  EXPECT_EQ(log.count("In-memory capture restarted (deviceChange, attempt 1/3)"), 1);
  EXPECT_TRUE(engine->engineRunning());
  EXPECT_EQ(engine->restartCount(), 1);
  EXPECT_EQ(factory->madeCount(), 2u);  // a restart rebuilds
  speak(500, 0.5f);
  auto snap = engine->tailLevelSnapshot();
  ASSERT_TRUE(snap);
  EXPECT_NEAR(snap->processedSeconds, 1.0, 0.011);  // the timeline runs on across segments
  auto samples = engine->stop();
  EXPECT_NEAR(static_cast<double>(samples.size()), 16000.0, 80.0);
  EXPECT_EQ(log.count("restarts=1"), 1);
}

TEST_F(StreamingCaptureEngineTest, ExhaustedRestartsReportOnceAndKeepAudio) {
  ASSERT_FALSE(startAndWait());
  speak(300, 0.5f);
  std::vector<std::string> interruptions;
  engine->onCaptureInterrupted = [&](const CaptureError& e) { interruptions.emplace_back(e.what()); };
  for (int i = 0; i < 3; ++i) factory->script->bindFailures.push_back({3, "gone"});
  engine->preferredInputDeviceDisconnected();
  main.advance(400'000'000);  // 0.1 s and 0.2 s back-off
  EXPECT_EQ(log.count("In-memory capture restart failed (deviceChange, attempt 3/3)"), 1);
  EXPECT_EQ(log.count("In-memory capture stopped after failed restarts (deviceChange)"), 1);
  ASSERT_EQ(interruptions.size(), 1u);
  EXPECT_EQ(interruptions[0], "Microphone capture could not restart (deviceChange)");
  EXPECT_EQ(engine->captureState(), StreamingCaptureEngine::CaptureState::capturing);
  EXPECT_FALSE(engine->engineRunning());
  EXPECT_FALSE(engine->tailLevelSnapshot());
  auto samples = engine->stop();
  EXPECT_NEAR(static_cast<double>(samples.size()), 4800.0, 40.0);
}

TEST_F(StreamingCaptureEngineTest, DeadInputIsRecoveredAtMostEveryFiveSeconds) {
  ASSERT_FALSE(startAndWait());
  // No frames at all: the first request comes 2 s after the segment began.
  main.advance(1'990'000'000);
  EXPECT_EQ(log.count("looks dead"), 0);
  main.advance(20'000'000);
  EXPECT_EQ(log.count("In-memory capture input looks dead (2.0s without signal); restarting"), 1);
  EXPECT_EQ(log.count("Restarting in-memory capture (deadAudio)"), 1);
  // Digital silence on the new segment: another request only 5 s after the first.
  for (int i = 0; i < 400; ++i) speak(10, 0.0f);
  EXPECT_EQ(log.count("looks dead"), 1);
  speak(1200, 0.0f);
  EXPECT_EQ(log.count("looks dead"), 2);
  engine->stop();
}

TEST_F(StreamingCaptureEngineTest, ConfigurationChangeRestartsOnlyAStoppedEngine) {
  ASSERT_FALSE(startAndWait());
  factory->latest()->postConfigurationChange();  // engine still runs: nothing
  main.advance(1'000'000);
  EXPECT_EQ(log.count("Restarting in-memory capture"), 0);
  factory->latest()->setRunning(false);
  factory->latest()->postConfigurationChange();
  main.advance(1'000'000);
  EXPECT_EQ(log.count("Restarting in-memory capture (configurationChange)"), 1);
  EXPECT_TRUE(engine->engineRunning());
  engine->stop();
}

TEST_F(StreamingCaptureEngineTest, TailLevelTracksSpeechAndTrailingQuiet) {
  EXPECT_FALSE(engine->tailLevelSnapshot());  // idle
  ASSERT_FALSE(startAndWait());
  speak(200, 0.5f);
  auto loud = engine->tailLevelSnapshot();
  ASSERT_TRUE(loud);
  EXPECT_TRUE(loud->isAboveSpeechFloor);
  EXPECT_FALSE(loud->trailingQuietStartSeconds);
  EXPECT_EQ(loud->sequence, 20);
  EXPECT_GE(loud->capturedSeconds, loud->processedSeconds);
  EXPECT_LE(loud->capturedSeconds, loud->processedSeconds + 0.25);
  speak(30, 0.001f);  // three quiet windows: the mark is the first one's start
  auto quiet = engine->tailLevelSnapshot();
  ASSERT_TRUE(quiet->trailingQuietStartSeconds);
  EXPECT_NEAR(*quiet->trailingQuietStartSeconds, 0.2, 1e-9);
  EXPECT_FALSE(quiet->isAboveSpeechFloor);
  EXPECT_FALSE(quiet->timelineUnavailable);
  // A constant block at exactly -35 dB counts as speech.
  const float amplitude = std::pow(10.0f, -35.0f / 20.0f);
  std::vector<float> block(480, amplitude);
  factory->latest()->render(block, 1);
  main.advance(10'000'000);
  auto floor = engine->tailLevelSnapshot();
  EXPECT_TRUE(floor->isAboveSpeechFloor);
  EXPECT_FALSE(floor->trailingQuietStartSeconds);
  engine->stop();
}

TEST_F(StreamingCaptureEngineTest, MeterLevelRisesFastAndFallsSlowly) {
  ASSERT_FALSE(startAndWait());
  // A constant -30 dB block: meter 0.5, smoothed with 0.5 from 0.
  const float amplitude = std::pow(10.0f, -30.0f / 20.0f);
  for (int i = 0; i < 5; ++i) {
    factory->latest()->render(std::vector<float>(480, amplitude), 1);
    main.advance(10'000'000);
  }
  ASSERT_FALSE(levels.empty());
  EXPECT_NEAR(levels.front(), 0.25, 1e-6);
  levels.clear();
  for (int i = 0; i < 6; ++i) {
    factory->latest()->render(std::vector<float>(480, 0.0f), 1);
    main.advance(10'000'000);
  }
  ASSERT_FALSE(levels.empty());
  EXPECT_LT(levels.front(), 0.5);
  EXPECT_GT(levels.front(), 0.0);
  engine->stop();
}

TEST(LinearResample, ConvertsBlockByBlock) {
  std::vector<float> in(480);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(i);
  auto out = linearResample(in.data(), 480, 48000, 16000);
  ASSERT_EQ(out.size(), 160u);
  EXPECT_FLOAT_EQ(out[1], 3.0f);
  EXPECT_EQ(linearResample(in.data(), 10, 0, 16000).size(), 10u);  // unusable rate: unchanged
  EXPECT_TRUE(linearResample(in.data(), 2, 48000, 16000).empty());
}

TEST(CaptureResampler, PassThroughStreamingAndFlush) {
  EXPECT_FALSE(CaptureResampler::create(0, 16000));
  EXPECT_FALSE(CaptureResampler::create(NAN, 16000));
  auto same = CaptureResampler::create(16000, 16000.0005);
  ASSERT_TRUE(same);
  EXPECT_TRUE(same->isPassThrough());
  std::vector<float> in{1, 2, 3}, out;
  same->process(in.data(), 3, out);
  EXPECT_EQ(out, in);

  // 48 kHz -> 16 kHz in 10 ms blocks equals one big conversion (state carries over).
  std::vector<float> tone(48000);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = std::sin(2 * M_PI * 440 * i / 48000.0);
  auto blocks = CaptureResampler::create(48000, 16000);
  auto whole = CaptureResampler::create(48000, 16000);
  std::vector<float> a, b;
  for (size_t i = 0; i < tone.size(); i += 480) blocks->process(tone.data() + i, 480, a);
  blocks->flush(a);
  whole->process(tone.data(), 48000, b);
  whole->flush(b);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_NEAR(static_cast<double>(a.size()), 16000.0, 2.0);
  for (size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], b[i], 1e-5) << i;
  // After flush nothing more is appended.
  const size_t n = a.size();
  blocks->process(tone.data(), 480, a);
  blocks->flush(a);
  EXPECT_EQ(a.size(), n);
}

}  // namespace
}  // namespace zorel
