#include "audio/AudioDeviceManager.h"

#include <gtest/gtest.h>

#include "audio/ManualAudioExecutor.h"
#include "audio/internal/AudioLog.h"
#include "platform/audio/FakeAudioSystem.h"
#include "platform/defaults/InMemoryUserDefaults.h"

namespace zorel {
namespace {

using platform::AudioDeviceInfo;
using platform::FakeAudioSystem;

AudioDeviceInfo input(uint32_t id, std::string uid, std::string name, bool builtIn = false,
                      std::optional<uint32_t> transport = platform::kTransportUSB) {
  AudioDeviceInfo d;
  d.id = id;
  d.uid = std::move(uid);
  d.name = std::move(name);
  d.inputChannels = 1;
  d.isBuiltIn = builtIn;
  d.transport = builtIn ? std::optional<uint32_t>(platform::kTransportBuiltIn) : transport;
  return d;
}

AudioDeviceInfo outputOnly(uint32_t id, std::string uid, std::string name) {
  AudioDeviceInfo d;
  d.id = id;
  d.uid = std::move(uid);
  d.name = std::move(name);
  d.outputChannels = 2;
  return d;
}

class AudioDeviceManagerTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakeAudioSystem> system = std::make_shared<FakeAudioSystem>();
  platform::InMemoryUserDefaults defaults;
  ManualAudioExecutor main;
  platform::NotificationCenter center{[this](std::function<void()> f) { main.post(std::move(f)); },
                                      [] { return true; }};
  std::vector<platform::Notification> posted;
  std::vector<platform::NotificationCenter::Token> tokens;
  std::vector<std::string> logs;

  void SetUp() override {
    audiolog::setObserver([this](audiolog::Level, std::string_view m, std::string_view) { logs.emplace_back(m); });
    for (auto name : {kAudioDeviceListChanged, kPreferredInputDeviceDisconnected})
      tokens.push_back(center.observe(std::string(name), nullptr, platform::NotificationCenter::Delivery::posting,
                                      [this](const platform::Notification& n) { posted.push_back(n); }));
    system->deviceTable = {input(1, "alsa_input.usb-Zeta", "Zeta USB Mic"),
                           input(2, "alsa_input.pci-0000_00_1f.3.analog-stereo", "Built-in Audio", true),
                           outputOnly(3, "alsa_output.pci-0000_00_1f.3.analog-stereo", "Speakers"),
                           input(4, "alsa_input.usb-Alpha", "Alpha USB Mic"),
                           input(5, "", "No UID")};
    system->defaultInput = 2;
  }
  void TearDown() override { audiolog::setObserver(nullptr); }

  std::unique_ptr<AudioDeviceManager> make() {
    return std::make_unique<AudioDeviceManager>(AudioDeviceManager::Environment{system, &defaults, &center, &main});
  }
  int logCount(std::string_view prefix) const {
    int n = 0;
    for (const auto& l : logs) n += l.rfind(prefix, 0) == 0;
    return n;
  }
};

TEST_F(AudioDeviceManagerTest, ListsInputsBuiltInFirstThenByName) {
  auto m = make();
  const auto& list = m->availableInputDevices();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].name, "Built-in Audio");
  EXPECT_TRUE(list[0].isBuiltIn);
  EXPECT_EQ(list[1].name, "Alpha USB Mic");
  EXPECT_EQ(list[2].name, "Zeta USB Mic");
  EXPECT_EQ(logCount("AudioDeviceManager initialized - 3 input devices available"), 1);
  system->failDeviceList = true;
  EXPECT_TRUE(m->fetchInputDevices().empty());
}

TEST_F(AudioDeviceManagerTest, CreationPrunesLegacyKeysAndPreferencesWithoutInput) {
  defaults.set("PrioritizedDevices", std::vector<std::string>{"x"});
  defaults.set("AudioInputMode", "custom");
  defaults.set(kPreferredInputDeviceUIDKey, "alsa_output.pci-0000_00_1f.3.analog-stereo");  // no input
  auto m = make();
  EXPECT_FALSE(defaults.object("PrioritizedDevices"));
  EXPECT_FALSE(defaults.object("AudioInputMode"));
  EXPECT_FALSE(defaults.object(kPreferredInputDeviceUIDKey));
  // An unplugged device keeps its preference at launch...
  defaults.set(kPreferredInputDeviceUIDKey, "alsa_input.usb-Gone");
  m->pruneInvalidPreferences();
  EXPECT_TRUE(defaults.stringValue(kPreferredInputDeviceUIDKey));
  // ...and a capture start clears it and falls back to the default input.
  EXPECT_FALSE(m->validatedPreferredInputDeviceUID());
  EXPECT_FALSE(defaults.object(kPreferredInputDeviceUIDKey));
  EXPECT_EQ(logCount("Preferred input device 'alsa_input.usb-Gone' is no longer valid, clearing preference"), 1);
}

TEST_F(AudioDeviceManagerTest, SettingThePreferredDevice) {
  auto m = make();
  EXPECT_TRUE(m->setPreferredInputDevice(std::string("alsa_input.usb-Alpha")));
  EXPECT_EQ(defaults.stringValue(kPreferredInputDeviceUIDKey), "alsa_input.usb-Alpha");
  EXPECT_EQ(logCount("Set preferred input device: Alpha USB Mic"), 1);
  EXPECT_EQ(m->validatedPreferredInputDeviceUID(), "alsa_input.usb-Alpha");
  EXPECT_FALSE(m->setPreferredInputDevice(std::string("nope")));
  EXPECT_EQ(defaults.stringValue(kPreferredInputDeviceUIDKey), "alsa_input.usb-Alpha");  // unchanged
  EXPECT_EQ(logCount("Cannot set preferred device 'nope' - not a valid input device"), 1);
  EXPECT_TRUE(m->setPreferredInputDevice(std::nullopt));
  EXPECT_FALSE(defaults.object(kPreferredInputDeviceUIDKey));
  EXPECT_TRUE(posted.empty());  // no notification for a choice
}

TEST_F(AudioDeviceManagerTest, SettingTheDefaultInput) {
  auto m = make();
  EXPECT_TRUE(m->setDefaultInputDevice(std::nullopt));
  EXPECT_TRUE(m->setDefaultInputDevice(std::string("alsa_input.pci-0000_00_1f.3.analog-stereo")));
  EXPECT_EQ(system->setDefaultInputCalls, 0);  // already the default
  EXPECT_TRUE(m->setDefaultInputDevice(std::string("alsa_input.usb-Zeta")));
  EXPECT_EQ(system->defaultInput, 1u);
  EXPECT_EQ(logCount("Set default input device to: Zeta USB Mic"), 1);
  EXPECT_FALSE(m->setDefaultInputDevice(std::string("alsa_output.pci-0000_00_1f.3.analog-stereo")));
  system->setDefaultInputStatus = 5;
  EXPECT_FALSE(m->setDefaultInputDevice(std::string("alsa_input.usb-Alpha")));
  EXPECT_EQ(logCount("Failed to set default input device (error: 5)"), 1);
}

TEST_F(AudioDeviceManagerTest, DebouncedRefreshPostsOnceAndAnnouncesALostPreference) {
  auto m = make();
  defaults.set(kPreferredInputDeviceUIDKey, "alsa_input.usb-Alpha");
  system->edit([](FakeAudioSystem& s) { s.deviceTable.erase(s.deviceTable.begin() + 3); });  // Alpha unplugged
  for (int i = 0; i < 5; ++i) {
    system->fireDeviceListChanged();
    main.advance(50'000'000);
  }
  EXPECT_TRUE(posted.empty());  // still within 150 ms of the last callback
  main.advance(150'000'000);
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].name, kPreferredInputDeviceDisconnected);
  EXPECT_EQ(std::any_cast<std::string>(posted[0].userInfo.at("uid")), "alsa_input.usb-Alpha");
  EXPECT_EQ(posted[1].name, kAudioDeviceListChanged);
  EXPECT_EQ(std::any_cast<std::vector<AudioDevice>>(posted[1].userInfo.at("devices")).size(), 2u);
  EXPECT_TRUE(defaults.object(kPreferredInputDeviceUIDKey));  // the stored preference stays
  // The same list again: nothing posted.
  system->fireDeviceListChanged();
  main.advance(200'000'000);
  EXPECT_EQ(posted.size(), 2u);
}

TEST(IsBluetoothDevice, TransportNameAndUidRules) {
  struct Case {
    std::string name, uid;
    std::optional<uint32_t> transport;
    bool expected;
  };
  const Case cases[] = {
      {"Headset", "x", platform::kTransportBluetooth, true},
      {"Headset", "x", platform::kTransportBluetoothLE, false},
      {"My JABRA Evolve", "x", std::nullopt, true},
      {"Sony WH-1000XM4", "x", std::nullopt, true},
      {"Sony Speaker", "x", std::nullopt, false},
      {"Mic", "bluez_input.BTH_00", std::nullopt, true},
      {"Mic", "alsa_input.usb", platform::kTransportUSB, false},
      {"Wireless Mic", "x", platform::kTransportUSB, true},
  };
  for (const auto& c : cases) EXPECT_EQ(isBluetoothDevice(c.name, c.uid, c.transport), c.expected) << c.name;
}

TEST_F(AudioDeviceManagerTest, BluetoothMicrophoneTip) {
  system->deviceTable.push_back(input(9, "bluez_input.AA_BB", "AirPods Pro", false, platform::kTransportBluetooth));
  system->defaultInput = 9;
  auto m = make();
  EXPECT_TRUE(m->isBluetoothMicrophoneInUse());  // a built-in alternative exists
  // Only the headset: no tip.
  system->deviceTable = {input(9, "bluez_input.AA_BB", "AirPods Pro", false, platform::kTransportBluetooth)};
  m->loadDevices();
  EXPECT_FALSE(m->isBluetoothMicrophoneInUse());
  // Built-in transport wins over a "wireless" name.
  system->deviceTable = {input(2, "alsa_input.pci", "Built-in Audio", true),
                         input(8, "alsa_input.pci-wireless", "Wireless Internal Mic", true)};
  system->defaultInput = 8;
  m->loadDevices();
  EXPECT_FALSE(m->isBluetoothMicrophoneInUse());
}

}  // namespace
}  // namespace zorel
