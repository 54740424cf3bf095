#include "audio/SystemOutputDucker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "audio/ManualAudioExecutor.h"
#include "platform/audio/FakeAudioSystem.h"

namespace zorel {
namespace {

using platform::AudioDeviceInfo;
using platform::fourcc;
using Route = SystemOutputDucker::MediaRoute;

class SystemOutputDuckerTest : public ::testing::Test {
 protected:
  std::shared_ptr<platform::FakeAudioSystem> system = std::make_shared<platform::FakeAudioSystem>();
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  ManualAudioExecutor main{clock}, queue{clock}, routeQueue{clock};
  std::optional<std::string> preferred;
  std::vector<std::string> routeLines;
  std::filesystem::path dir;

  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("zorel-ducker-" + std::to_string(::getpid()) + "-" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    AudioDeviceInfo speakers;
    speakers.id = 10;
    speakers.uid = "alsa_output.pci.analog-stereo";
    speakers.name = "Built-in Audio";
    speakers.outputChannels = 2;
    speakers.transport = platform::kTransportBuiltIn;
    speakers.outputTerminalTypes = {platform::kTerminalSpeaker};
    speakers.outputDataSource = platform::kDataSourceInternalSpeaker;
    speakers.jackConnected = false;
    AudioDeviceInfo mic;
    mic.id = 20;
    mic.uid = "alsa_input.pci.analog-stereo";
    mic.name = "Built-in Mic";
    mic.inputChannels = 2;
    mic.transport = platform::kTransportBuiltIn;
    AudioDeviceInfo usbMic = mic;
    usbMic.id = 21;
    usbMic.uid = "alsa_input.usb-mic";
    usbMic.transport = platform::kTransportUSB;
    system->deviceTable = {speakers, mic, usbMic};
    system->defaultOutput = 10;
    system->defaultInput = 20;
    system->volumes[10] = 0.6f;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::unique_ptr<SystemOutputDucker> make() {
    auto d = std::make_unique<SystemOutputDucker>(SystemOutputDucker::Environment{
        system, &main, &queue, &routeQueue, [this] { return preferred; }, (dir / "ducked-output.json").string(),
        [this](const std::string& l) { routeLines.push_back(l); }});
    main.runPending();
    return d;
  }
  void duckAndWait(SystemOutputDucker& d) {
    bool done = false;
    d.begin([&] { done = true; });
    main.runPending();
    ASSERT_TRUE(done);
  }
};

TEST_F(SystemOutputDuckerTest, DucksSpeakersAndRestoresTheSavedVolume) {
  auto d = make();
  duckAndWait(*d);
  EXPECT_EQ(system->volumes[10], 0.0f);
  ASSERT_EQ(routeLines.size(), 1u);
  EXPECT_EQ(routeLines[0],
            "duck decision=proceed out_transport='bltn' out_terminals=['spkr'] data_source='ispk' jack=0 "
            "default_in='bltn' preferred_in=-");
  duckAndWait(*d);  // a second begin keeps the first saved volume
  EXPECT_EQ(d->savedVolume(), 0.6f);
  d->end();
  main.runPending();
  EXPECT_EQ(system->volumes[10], 0.6f);
  EXPECT_FALSE(d->isActive());
}

TEST_F(SystemOutputDuckerTest, HeadphonesWithBuiltInMicAreLeftAlone) {
  system->deviceTable[0].jackConnected = true;
  auto d = make();
  duckAndWait(*d);
  EXPECT_EQ(system->volumes[10], 0.6f);
  EXPECT_NE(routeLines.at(0).find("duck decision=skip"), std::string::npos);
  bool skip = false;
  d->isRoutedToHeadphonesWithBuiltInMic([&](bool s) { skip = s; });
  main.runPending();
  EXPECT_TRUE(skip);
  // The preferred input is a USB microphone: proceed.
  preferred = "alsa_input.usb-mic";
  duckAndWait(*d);
  EXPECT_EQ(system->volumes[10], 0.0f);
  d->endImmediately();
  EXPECT_EQ(system->volumes[10], 0.6f);
}

TEST_F(SystemOutputDuckerTest, UnreadableOutputMeansMediaIsPaused) {
  system->defaultOutput.reset();
  auto d = make();
  bool skip = true;
  d->isRoutedToHeadphonesWithBuiltInMic([&](bool s) { skip = s; });
  main.runPending();
  EXPECT_FALSE(skip);
  EXPECT_EQ(routeLines, std::vector<std::string>{"pause decision=proceed output=unreadable"});
  duckAndWait(*d);  // nothing to duck
  EXPECT_FALSE(d->isActive());
}

TEST_F(SystemOutputDuckerTest, UnreadableOrOutOfRangeVolumeIsNotDucked) {
  for (float v : {1.5f, -0.1f}) {
    system->volumes[10] = v;
    auto d = make();
    duckAndWait(*d);
    EXPECT_FALSE(d->isActive());
    EXPECT_TRUE(system->volumeWrites.empty());
  }
  system->volumes.erase(10);
  auto d = make();
  duckAndWait(*d);
  EXPECT_FALSE(d->isActive());
}

TEST_F(SystemOutputDuckerTest, UnpluggedDeviceClearsTheStateWithoutWriting) {
  auto d = make();
  duckAndWait(*d);
  system->edit([](platform::FakeAudioSystem& s) {
    s.deviceTable.erase(s.deviceTable.begin());
    s.volumes.erase(10);
  });
  const size_t writes = system->volumeWrites.size();
  d->endImmediately();
  EXPECT_EQ(system->volumeWrites.size(), writes);
  EXPECT_FALSE(d->isActive());
}

TEST_F(SystemOutputDuckerTest, AnEndedProcessWhileDuckedIsRepairedAtTheNextStart) {
  {
    auto crashed = make();
    duckAndWait(*crashed);
    EXPECT_TRUE(std::filesystem::exists(dir / "ducked-output.json"));
    EXPECT_EQ(std::filesystem::status(dir / "ducked-output.json").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Destroyed without end(): the process ended while ducked.
  }
  EXPECT_EQ(system->volumes[10], 0.0f);
  auto next = make();
  main.runPending();
  EXPECT_EQ(system->volumes[10], 0.6f);
  EXPECT_FALSE(std::filesystem::exists(dir / "ducked-output.json"));
  // A volume the user changed meanwhile is not overridden.
  duckAndWait(*next);
  system->volumes[10] = 0.3f;
  auto another = make();
  main.runPending();
  EXPECT_EQ(system->volumes[10], 0.3f);
}

TEST(MediaRoute, HeadWornRules) {
  const uint32_t bltn = platform::kTransportBuiltIn, blue = platform::kTransportBluetooth;
  struct Case {
    Route route;
    bool expected;
    const char* what;
  };
  const Case cases[] = {
      {Route{bltn, {0}, fourcc("hdpn"), false, bltn, std::nullopt}, true, "built-in headphone source"},
      {Route{bltn, {0}, std::nullopt, true, bltn, bltn}, true, "jack connected, preferred built-in"},
      {Route{bltn, {0}, std::nullopt, true, bltn, platform::kTransportUSB}, false, "preferred USB mic"},
      {Route{blue, {0x0402, fourcc("hdph")}, std::nullopt, false, bltn, std::nullopt}, true, "BT headset"},
      {Route{blue, {0x0402, fourcc("spkr")}, std::nullopt, false, bltn, std::nullopt}, false, "BT speaker stream"},
      {Route{blue, {}, std::nullopt, false, bltn, std::nullopt}, false, "BT without streams"},
      {Route{blue, {0x0402}, std::nullopt, false, blue, std::nullopt}, false, "BT headset as input"},
      {Route{blue, {0x0402}, std::nullopt, false, std::nullopt, std::nullopt}, false, "no default input"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.route.isHeadphonesWithBuiltInMic(), c.expected) << c.what;
  Route r{bltn, {770, 0}, std::nullopt, false, bltn, std::nullopt};
  EXPECT_EQ(r.routeDescription(),
            "out_transport='bltn' out_terminals=[0x302,0x0] data_source=- jack=0 default_in='bltn' preferred_in=-");
}

}  // namespace
}  // namespace zorel
