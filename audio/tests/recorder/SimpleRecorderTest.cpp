#include "audio/SimpleRecorder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "audio/ManualAudioExecutor.h"
#include "audio/internal/AudioLog.h"
#include "platform/audio/FakeFileRecorder.h"

namespace zorel {
namespace {

namespace fs = std::filesystem;
using platform::FakeFileRecorderFactory;

class SimpleRecorderTest : public ::testing::Test {
 protected:
  ManualAudioExecutor main;
  std::shared_ptr<FakeFileRecorderFactory> factory = std::make_shared<FakeFileRecorderFactory>();
  std::vector<std::optional<std::string>> defaultInputRequests;
  std::unique_ptr<SimpleRecorder> recorder;
  std::vector<double> levels;
  std::vector<std::string> logs;
  std::vector<std::string> fatal;
  fs::path dir;

  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("zorel-recorder-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    audiolog::setObserver([this](audiolog::Level, std::string_view m, std::string_view) { logs.emplace_back(m); });
    recorder = std::make_unique<SimpleRecorder>(SimpleRecorder::Environment{
        factory, &main, [] { return std::optional<std::string>("alsa_input.usb-mic"); },
        [this](const std::optional<std::string>& uid) {
          defaultInputRequests.push_back(uid);
          return true;
        },
        [] { return std::optional<std::string>("USB Mic"); }});
    recorder->onAudioLevel = [this](double l) { levels.push_back(l); };
    recorder->onFatalCaptureFailure = [this](const RecordingError& e) { fatal.emplace_back(e.what()); };
  }
  void TearDown() override {
    audiolog::setObserver(nullptr);
    recorder.reset();
    fs::remove_all(dir);
  }
  std::string file(const std::string& name) const { return (dir / name).string(); }
  int logCount(std::string_view prefix) const {
    int n = 0;
    for (const auto& l : logs) n += l.rfind(prefix, 0) == 0;
    return n;
  }
};

TEST_F(SimpleRecorderTest, StartsAtTheFirstAcceptedRateAndStopReturnsTheFile) {
  factory->script->createFailures = {16000};
  recorder->start(file("a.caf"));
  ASSERT_EQ(factory->script->created.size(), 2u);
  EXPECT_EQ(factory->script->created[1].second, 44100);
  EXPECT_TRUE(recorder->isRecording());
  EXPECT_EQ(defaultInputRequests, (std::vector<std::optional<std::string>>{"alsa_input.usb-mic"}));
  EXPECT_EQ(logCount("🎤 Recording with: USB Mic"), 1);
  EXPECT_EQ(logCount("Recording started (rate: 44100 Hz) to: a.caf"), 1);
  main.advanceSeconds(2);
  auto files = recorder->stop();
  ASSERT_TRUE(files);
  EXPECT_EQ(*files, std::vector<std::string>{file("a.caf")});
  EXPECT_NEAR(recorder->lastSessionWallClockDuration(), 2.0, 1e-4);
  EXPECT_FALSE(recorder->isRecording());
  EXPECT_EQ(levels.back(), 0.0);
  EXPECT_FALSE(recorder->stop());  // nothing running: none, duration kept
  EXPECT_NEAR(recorder->lastSessionWallClockDuration(), 2.0, 1e-4);
}

TEST_F(SimpleRecorderTest, StartFailingOnEveryRateThrowsAndLeavesNoFile) {
  factory->script->createFailures = {16000, 44100};
  factory->script->recordFailures = {48000};
  try {
    recorder->start(file("b.caf"));
    FAIL() << "start should throw";
  } catch (const RecordingError& e) {
    EXPECT_EQ(e.kind(), RecordingError::Kind::failedToStart);
    EXPECT_STREQ(e.what(), "Could not start recording");
  }
  EXPECT_FALSE(recorder->isRecording());
  EXPECT_FALSE(fs::exists(file("b.caf")));
  EXPECT_EQ(logCount("AVAudioRecorder failed to start: Could not start recording"), 1);
  EXPECT_FALSE(recorder->stop());
  // A creation error is rethrown as the platform reported it.
  factory->script->recordFailures.clear();
  factory->script->createFailures = {16000, 44100, 48000};
  EXPECT_THROW(recorder->start(file("c.caf")), std::runtime_error);
}

TEST_F(SimpleRecorderTest, StartWhileRecordingDeletesThePreviousRecording) {
  recorder->start(file("first.caf"));
  ASSERT_TRUE(fs::exists(file("first.caf")));
  recorder->start(file("second.caf"));
  EXPECT_FALSE(fs::exists(file("first.caf")));
  EXPECT_EQ(*recorder->stop(), std::vector<std::string>{file("second.caf")});
}

TEST_F(SimpleRecorderTest, LevelsRiseFastAndFallSlowly) {
  factory->script->powers = {-160, -30, -120};
  recorder->start(file("a.caf"));
  main.runPending();
  main.advance(50'000'000);
  main.advance(50'000'000);
  ASSERT_GE(levels.size(), 3u);
  EXPECT_EQ(levels[0], 0.0);
  EXPECT_NEAR(levels[1], 0.25, 1e-9);
  EXPECT_NEAR(levels[2], 0.2125, 1e-9);
  recorder->stop();
}

TEST_F(SimpleRecorderTest, DeadAudioRestartsTheSegmentOnceWithinFiveSeconds) {
  // 19 dead readings and one live one: no recovery.
  for (int i = 0; i < 19; ++i) factory->script->powers.push_back(-120);
  factory->script->powers.push_back(-50);
  for (int i = 0; i < 40; ++i) factory->script->powers.push_back(-120);
  recorder->start(file("a.caf"));
  main.runPending();
  for (int i = 0; i < 19; ++i) main.advance(50'000'000);
  EXPECT_EQ(logCount("Audio restored after 19 silent readings"), 1);
  EXPECT_EQ(logCount("Audio appears dead"), 0);
  for (int i = 0; i < 20; ++i) main.advance(50'000'000);
  EXPECT_EQ(logCount("Audio appears dead (silent for 20 readings). Attempting recovery..."), 1);
  EXPECT_EQ(logCount("Segment restart succeeded (deadAudio, attempt 1/3)"), 1);
  EXPECT_EQ(recorder->segmentURLs().size(), 2u);
  for (int i = 0; i < 40; ++i) main.advance(50'000'000);  // still dead, but within 5 s of the recovery
  EXPECT_EQ(logCount("Audio appears dead"), 1);
  auto files = recorder->stop();
  ASSERT_EQ(files->size(), 2u);
  EXPECT_EQ((*files)[0], file("a.caf"));
  EXPECT_EQ(fs::path((*files)[1]).extension(), ".caf");
  EXPECT_EQ(fs::path((*files)[1]).parent_path(), dir);
}

TEST_F(SimpleRecorderTest, ThreeFailedRestartsReportOnceAndEndTheDurationAtTheFailure) {
  recorder->start(file("a.caf"));
  main.advanceSeconds(1);
  factory->script->createFailures = {16000, 44100, 48000};
  recorder->preferredInputDeviceDisconnected();
  recorder->preferredInputDeviceDisconnected();  // dropped while the first restart runs
  main.advance(400'000'000);
  EXPECT_EQ(logCount("Segment restart failed (deviceChange, attempt 3/3)"), 1);
  EXPECT_EQ(logCount("Failed to restart recording segment (deviceChange)"), 1);
  ASSERT_EQ(fatal.size(), 1u);
  EXPECT_EQ(fatal[0].rfind("Microphone capture failed (deviceChange): ", 0), 0u);
  EXPECT_FALSE(recorder->isRecording());
  // No file of the failed attempts stays behind.
  size_t onDisk = 0;
  for (auto& e : fs::directory_iterator(dir)) onDisk += e.is_regular_file();
  EXPECT_EQ(onDisk, 1u);
  main.advanceSeconds(3);
  auto files = recorder->stop();
  EXPECT_EQ(*files, std::vector<std::string>{file("a.caf")});
  EXPECT_NEAR(recorder->lastSessionWallClockDuration(), 1.3, 0.01);
}

TEST_F(SimpleRecorderTest, StopDuringRestartBackoffAbandonsTheRestart) {
  recorder->start(file("a.caf"));
  factory->script->createFailures = {16000, 44100, 48000};
  recorder->preferredInputDeviceDisconnected();
  main.runPending();  // attempt 1 fails
  factory->script->createFailures.clear();
  recorder->stop();
  const size_t createdAtStop = factory->script->created.size();
  main.advanceSeconds(1);
  EXPECT_EQ(logCount("Segment restart succeeded"), 0);
  EXPECT_TRUE(fatal.empty());
  EXPECT_EQ(factory->script->created.size(), createdAtStop);  // no further attempt
  EXPECT_FALSE(recorder->isRecording());
}

TEST_F(SimpleRecorderTest, WaitsForFinalizationUpToTheTimeout) {
  bool done = false;
  recorder->waitForFinalization(0.25, [&] { done = true; });
  EXPECT_TRUE(done);  // nothing pending: at once
  recorder->start(file("a.caf"));
  auto* live = factory->script->live.at(0);
  recorder->stop();
  EXPECT_EQ(recorder->unfinalizedCount(), 1u);
  done = false;
  recorder->waitForFinalization(0.25, [&] { done = true; });
  main.advance(240'000'000);
  EXPECT_FALSE(done);
  main.advance(20'000'000);
  EXPECT_TRUE(done);
  EXPECT_EQ(logCount("Timed out waiting for recording file finalization (1 pending)"), 1);
  EXPECT_EQ(recorder->unfinalizedCount(), 0u);
  (void)live;
  // A recorder that reports its finished file is waited for no longer.
  recorder->start(file("b.caf"));
  auto* second = factory->script->live.back();
  recorder->stop();
  second->finish();
  main.runPending();
  EXPECT_EQ(recorder->unfinalizedCount(), 0u);
}

TEST_F(SimpleRecorderTest, TailLevelProbe) {
  EXPECT_FALSE(recorder->sampleTailLevel());
  factory->script->powers = {-160, -30, -40};
  recorder->start(file("a.caf"));
  auto a = recorder->sampleTailLevel();
  auto b = recorder->sampleTailLevel();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->sequence, 1);
  EXPECT_EQ(b->sequence, 2);
  EXPECT_TRUE(b->isAboveSpeechFloor);  // -30 dB
  EXPECT_TRUE(a->timelineUnavailable);
  EXPECT_EQ(a->trailingQuietStartSeconds, 0.0);
  recorder->stop();
}

TEST(RecorderSessionLifecycleFence, OneRestartPerActiveSession) {
  RecorderSessionLifecycleFence fence;
  EXPECT_FALSE(fence.beginReconfiguration());
  const auto s = fence.beginSession();
  auto op = fence.beginReconfiguration();
  ASSERT_TRUE(op);
  EXPECT_FALSE(fence.beginReconfiguration());
  EXPECT_FALSE(fence.finishReconfiguration("other", s));
  EXPECT_TRUE(fence.finishReconfiguration(op->second, s));
  const auto s2 = fence.beginSession();
  fence.endSession(s);  // stale: nothing
  EXPECT_TRUE(fence.isActive(s2));
  fence.clearSessions();
  EXPECT_FALSE(fence.isActive(s2));
}

}  // namespace
}  // namespace zorel
