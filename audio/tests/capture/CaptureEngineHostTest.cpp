#include "audio/CaptureEngineHost.h"

#include <gtest/gtest.h>

#include "audio/ManualAudioExecutor.h"
#include "platform/audio/FakeInputEngine.h"

namespace zorel {
namespace {

using platform::FakeInputEngineFactory;

class CaptureEngineHostTest : public ::testing::Test {
 protected:
  ManualAudioExecutor queue;
  std::shared_ptr<FakeInputEngineFactory> factory = std::make_shared<FakeInputEngineFactory>();
  CaptureEngineHost host{"com.vorstane.capture.engine", true, factory, queue};
  bool current = true;
  int attaches = 0;

  CaptureEngineHost::StartResult start(const std::string& session, uint32_t device = 0, bool forceRebuild = false) {
    CaptureEngineHost::StartResult result;
    queue.runSync([&] {
      result = host.start(
          session, device, forceRebuild, [this] { return current; }, [] {},
          [this](platform::AudioInputEngine& engine, const platform::InputStreamFormat& format) {
            ++attaches;
            platform::AudioGraphError error;
            engine.attachSink(format, [](const float* const*, uint32_t, int64_t, const uint64_t*) {}, error);
            return CaptureEngineHost::GraphAttachment{true};
          });
    });
    return result;
  }
  std::optional<std::string> stop(std::optional<std::string> session, bool discard = false) {
    std::optional<std::string> message;
    queue.runSync([&] { message = host.stopOnQueue(session, discard); });
    return message;
  }
  bool running(const std::string& session) {
    bool answer = false;
    host.isEngineRunning(session, [&](bool r) { answer = r; });
    queue.runPending();
    return answer;
  }
};

TEST_F(CaptureEngineHostTest, ReusesTheEngineOnlyWhenNothingChanged) {
  EXPECT_FALSE(start("A").reusedEngine);
  stop(std::string("A"));
  EXPECT_TRUE(start("B").reusedEngine);
  stop(std::string("B"));
  EXPECT_FALSE(start("C", 0, true).reusedEngine);  // forced rebuild
  stop(std::string("C"));
  factory->script->format.channelCount = 2;  // the input's format changed
  EXPECT_FALSE(start("D").reusedEngine);
  stop(std::string("D"));
  EXPECT_FALSE(start("E", 5).reusedEngine);  // another device
  stop(std::string("E"));
  EXPECT_TRUE(start("F", 5).reusedEngine);
  stop(std::string("F"));
  factory->latest()->setCurrentDevice(6);  // the input is no longer on the device asked for
  EXPECT_FALSE(start("G", 5).reusedEngine);
  stop(std::string("G"));
  factory->latest()->setCurrentDevice(6);  // device 0 never checks the bound device
  factory->script->format = {48000, 1, true, true};
  EXPECT_FALSE(start("H", 0).reusedEngine);  // a new device asked for: rebuilt once
  stop(std::string("H"));
  factory->latest()->setCurrentDevice(9);
  EXPECT_TRUE(start("I", 0).reusedEngine);
  EXPECT_EQ(factory->madeCount(), 6u);
}

TEST_F(CaptureEngineHostTest, StaleStopsAndQueriesChangeNothing) {
  start("A");
  stop(std::string("A"));
  start("B");
  EXPECT_FALSE(stop(std::string("A")));  // not the active session
  EXPECT_TRUE(running("B"));
  EXPECT_FALSE(running("A"));
  stop(std::nullopt);  // no session: always tears down
  EXPECT_FALSE(running("B"));
}

TEST_F(CaptureEngineHostTest, AStartOverARunningSessionDiscardsItsEngine) {
  start("A");
  start("B");
  EXPECT_EQ(factory->madeCount(), 2u);
  EXPECT_TRUE(running("B"));
}

TEST_F(CaptureEngineHostTest, TeardownFailureDiscardsTheEngine) {
  start("A");
  factory->script->teardownMessage = "stop raised PulseError: gone";
  EXPECT_EQ(stop(std::string("A")), "stop raised PulseError: gone");
  factory->script->teardownMessage.reset();
  EXPECT_FALSE(start("B").reusedEngine);
}

TEST_F(CaptureEngineHostTest, FailuresMapToCaptureErrors) {
  current = false;
  try {
    start("A");
    FAIL();
  } catch (const CaptureError& e) {
    EXPECT_EQ(e.kind(), CaptureError::Kind::captureAlreadyStartingOrStopping);
  }
  EXPECT_EQ(factory->madeCount(), 0u);
  current = true;
  factory->script->format = {0, 0, true, true};
  try {
    start("B");
    FAIL();
  } catch (const CaptureError& e) {
    EXPECT_STREQ(e.what(), "Invalid microphone format (sampleRate=0.0, channels=0)");
  }
  factory->script->format = {48000, 1, true, true};
  factory->script->startFailures.push_back({1, "prepare/start raised X: y"});
  try {
    start("C");
    FAIL();
  } catch (const CaptureError& e) {
    EXPECT_EQ(e.kind(), CaptureError::Kind::engineGraphException);
  }
  EXPECT_FALSE(start("D").reusedEngine);  // the failed start discarded its engine
}

TEST_F(CaptureEngineHostTest, ASessionOvertakenAfterAttachingKeepsTheEngine) {
  start("A");
  stop(std::string("A"));
  const size_t before = factory->madeCount();
  int checks = 0;
  bool threw = false;
  queue.runSync([&] {
    try {
      host.start(
          "B", 0, false, [&] { return ++checks < 2; }, [] {},
          [](platform::AudioInputEngine&, const platform::InputStreamFormat&) {
            return CaptureEngineHost::GraphAttachment{true};
          });
    } catch (const CaptureError& e) {
      threw = e.kind() == CaptureError::Kind::captureAlreadyStartingOrStopping;
    }
  });
  EXPECT_TRUE(threw);
  EXPECT_TRUE(start("C").reusedEngine);
  EXPECT_EQ(factory->madeCount(), before);
}

}  // namespace
}  // namespace zorel
