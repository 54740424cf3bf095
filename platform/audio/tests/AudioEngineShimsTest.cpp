#include "platform/audio/AudioEngineShims.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/audio/FakeInputEngine.h"

namespace zorel {
namespace {

using platform::AudioGraphError;
using platform::InputStreamFormat;

struct Silent : std::exception {
  const char* what() const noexcept override { return ""; }
};

// An engine whose every call throws, to show that nothing escapes the shims.
class ThrowingEngine final : public platform::AudioInputEngine {
 public:
  std::optional<InputStreamFormat> bindInputDevice(uint32_t, AudioGraphError&) override {
    throw std::runtime_error("no input node");
  }
  std::optional<uint32_t> currentDevice() override { throw std::runtime_error("x"); }
  bool attachSink(const InputStreamFormat&, platform::InputRenderCallback, AudioGraphError&) override {
    throw std::logic_error("format mismatch");
  }
  bool prepareAndStart(AudioGraphError&) override { throw Silent{}; }
  bool isRunning() const override { return false; }
  std::optional<std::string> teardown() override { throw std::runtime_error("stuck"); }
  void setConfigurationChangeHandler(std::function<void()>) override {}
};

TEST(AudioEngineShims, ExceptionsBecomeCodeOneErrorsWithTheOperationLabel) {
  ThrowingEngine engine;
  AudioGraphError error;
  std::optional<InputStreamFormat> format = InputStreamFormat{48000, 1, true, true};
  EXPECT_FALSE(guardedEngineBindInputDevice(engine, 7, &format, &error));
  EXPECT_FALSE(format.has_value());
  EXPECT_EQ(error.code, 1);
  EXPECT_EQ(error.message, "inputNode raised std::runtime_error: no input node");

  EXPECT_FALSE(guardedEngineAttachAndConnect(engine, {}, {}, &error));
  EXPECT_EQ(error.message, "attach/connect raised std::logic_error: format mismatch");

  EXPECT_FALSE(guardedEnginePrepareAndStart(engine, &error));
  EXPECT_EQ(error.code, 1);
  EXPECT_NE(error.message.find("prepare/start raised "), std::string::npos);
  EXPECT_NE(error.message.find("Silent: No reason provided"), std::string::npos) << error.message;

  EXPECT_EQ(guardedEngineTeardown(engine), "teardown raised std::runtime_error: stuck");

  // Without an error out-parameter only the result tells.
  EXPECT_FALSE(guardedEngineBindInputDevice(engine, 0, nullptr, nullptr));
}

TEST(AudioEngineShims, EngineErrorsPassThroughAndStartWithoutRunningIsCodeTwo) {
  auto script = std::make_shared<platform::FakeInputScript>();
  script->bindFailures.push_back(AudioGraphError{3, "binding input device 42 failed (OSStatus -10867)"});
  script->runningAfterStart = false;
  platform::FakeInputEngine engine(script);
  AudioGraphError error;
  std::optional<InputStreamFormat> format;
  EXPECT_FALSE(guardedEngineBindInputDevice(engine, 42, &format, &error));
  EXPECT_EQ(error.code, 3);
  EXPECT_EQ(error.message, "binding input device 42 failed (OSStatus -10867)");

  EXPECT_TRUE(guardedEngineBindInputDevice(engine, 0, &format, &error));
  ASSERT_TRUE(format.has_value());
  EXPECT_EQ(format->sampleRate, 48000);

  EXPECT_TRUE(guardedEngineAttachAndConnect(engine, *format, [](const float* const*, uint32_t, int64_t, const uint64_t*) {}, &error));
  error = {};
  EXPECT_FALSE(guardedEnginePrepareAndStart(engine, &error));
  EXPECT_EQ(error.code, 2);
  EXPECT_EQ(error.message, "Engine not running after start");
  EXPECT_EQ(guardedEngineTeardown(engine), std::nullopt);
}

TEST(AudioEngineShims, SuccessfulStartReportsNoError) {
  auto script = std::make_shared<platform::FakeInputScript>();
  platform::FakeInputEngine engine(script);
  AudioGraphError error{-1, "untouched"};
  EXPECT_TRUE(guardedEnginePrepareAndStart(engine, &error));
  EXPECT_EQ(error.code, -1);
}

}  // namespace
}  // namespace zorel
