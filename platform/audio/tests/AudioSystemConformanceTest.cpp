// What every AudioSystem must do, run against the fake and, when the test
// PulseAudio server is up, against libpulse: inputs and outputs are told
// apart, only inputs become the default input, only outputs have a volume,
// and a volume written reads back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "platform/audio/FakeAudioSystem.h"
#include "platform/audio/PulseAudioSystem.h"

namespace zorel::platform {
namespace {

struct Subject {
  const char* name;
  std::function<std::shared_ptr<AudioSystem>()> make;  // null when unavailable
};

std::shared_ptr<AudioSystem> makeFake() {
  auto fake = std::make_shared<FakeAudioSystem>();
  AudioDeviceInfo mic;
  mic.id = 1;
  mic.uid = "fake_input";
  mic.name = "Fake Mic";
  mic.inputChannels = 1;
  AudioDeviceInfo mic2 = mic;
  mic2.id = 2;
  mic2.uid = "fake_input_2";
  AudioDeviceInfo speakers;
  speakers.id = 3;
  speakers.uid = "fake_output";
  speakers.name = "Fake Speakers";
  speakers.outputChannels = 2;
  fake->deviceTable = {mic, mic2, speakers};
  fake->defaultInput = 1;
  fake->defaultOutput = 3;
  fake->volumes[3] = 1.0f;
  return fake;
}

std::shared_ptr<AudioSystem> makePulse() {
  const char* server = std::getenv("PULSE_SERVER");
  if (!server || !*server || !PulseAudioSystem::isServerReachable()) return nullptr;
  return std::make_shared<PulseAudioSystem>();
}

class AudioSystemConformance : public ::testing::TestWithParam<Subject> {};

TEST_P(AudioSystemConformance, BehavesAsTheInterfaceSays) {
  auto system = GetParam().make();
  if (!system) GTEST_SKIP() << "no test PulseAudio server (PULSE_SERVER unset or unreachable)";
  auto devices = system->devices();
  ASSERT_TRUE(devices);
  std::vector<AudioDeviceInfo> inputs, outputs;
  for (const auto& d : *devices) {
    EXPECT_NE(d.id, 0u);
    EXPECT_FALSE(d.uid.empty());
    if (d.inputChannels) inputs.push_back(d);
    if (d.outputChannels) outputs.push_back(d);
    EXPECT_EQ(system->deviceWithUID(d.uid)->id, d.id);
  }
  ASSERT_GE(inputs.size(), 2u);
  ASSERT_GE(outputs.size(), 1u);
  const auto originalInput = system->defaultInputDevice();
  ASSERT_TRUE(originalInput);
  // Switch the default input to another input (the last listed: on the test
  // server a second sine, so tests recording meanwhile still hear one) and back;
  // an output is refused.
  const auto& other = inputs.back().id == *originalInput ? inputs[inputs.size() - 2] : inputs.back();
  EXPECT_EQ(system->setDefaultInputDevice(other.id), 0);
  EXPECT_EQ(system->defaultInputDevice(), other.id);
  EXPECT_NE(system->setDefaultInputDevice(outputs[0].id), 0);
  EXPECT_EQ(system->setDefaultInputDevice(*originalInput), 0);
  // Volumes belong to outputs only.
  const auto out = system->defaultOutputDevice();
  ASSERT_TRUE(out);
  EXPECT_TRUE(system->hasOutputVolume(*out));
  EXPECT_FALSE(system->hasOutputVolume(inputs[0].id));
  const auto before = system->outputVolume(*out);
  ASSERT_TRUE(before);
  EXPECT_TRUE(system->setOutputVolume(*out, 0.25f));
  EXPECT_NEAR(*system->outputVolume(*out), 0.25f, 1e-3);
  EXPECT_FALSE(system->setOutputVolume(*out, 2.0f));
  EXPECT_TRUE(system->setOutputVolume(*out, *before));
}

INSTANTIATE_TEST_SUITE_P(Implementations, AudioSystemConformance,
                         ::testing::Values(Subject{"Fake", makeFake}, Subject{"Pulse", makePulse}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zorel::platform
