#include "audio/AudioDeviceManager.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>

#include "audio/internal/AudioLog.h"

namespace zorel {
namespace {

constexpr const char* kLogSource = "AudioDeviceManager";
constexpr uint64_t kRefreshDebounceNs = 150'000'000;

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool contains(const std::string& s, std::string_view needle) { return s.find(needle) != std::string::npos; }

}  // namespace

std::optional<uint32_t> audioDeviceID(platform::AudioSystem& system, const std::string& uid) {
  auto list = system.devices();
  if (!list) return std::nullopt;
  for (const auto& d : *list)
    if (!d.uid.empty() && d.uid == uid) return d.id;
  return std::nullopt;
}

bool audioDeviceHasInput(platform::AudioSystem& system, uint32_t deviceID) {
  auto d = system.device(deviceID);
  return d && d->inputChannels > 0;
}

std::optional<std::string> audioDeviceName(platform::AudioSystem& system, uint32_t deviceID) {
  auto d = system.device(deviceID);
  if (!d || d->name.empty()) return std::nullopt;
  return d->name;
}

std::optional<std::string> audioDeviceUID(platform::AudioSystem& system, uint32_t deviceID) {
  auto d = system.device(deviceID);
  if (!d || d->uid.empty()) return std::nullopt;
  return d->uid;
}

std::optional<uint32_t> audioDeviceTransportType(platform::AudioSystem& system, uint32_t deviceID) {
  auto d = system.device(deviceID);
  if (!d) return std::nullopt;
  return d->transport;
}

bool isBluetoothDevice(const std::string& name, const std::string& uid, std::optional<uint32_t> transportType) {
  if (transportType && *transportType == platform::kTransportBluetooth) return true;
  const std::string n = lower(name);
  static constexpr std::array<std::string_view, 9> kNames = {"airpods", "airpod",  "beats",     "bose",    "sony wh",
                                                             "sony wf", "jabra", "bluetooth", "wireless"};
  for (auto k : kNames)
    if (contains(n, k)) return true;
  const std::string u = lower(uid);
  return contains(u, "bluetooth") || contains(u, "bth");
}

AudioDeviceManager::AudioDeviceManager(Environment environment) : env_(std::move(environment)) {
  pruneInvalidPreferences();
  loadDevices();
  installDeviceListListener();
  audiolog::info("AudioDeviceManager initialized - " + std::to_string(availableInputDevices_.size()) +
                     " input devices available",
                 kLogSource);
}

AudioDeviceManager::~AudioDeviceManager() {
  if (pendingDeviceListRefreshTask_) pendingDeviceListRefreshTask_->cancel();
}

std::vector<AudioDevice> AudioDeviceManager::fetchInputDevices() const {
  auto list = env_.system->devices();
  if (!list) return {};
  std::vector<AudioDevice> out;
  for (const auto& d : *list) {
    if (d.inputChannels == 0 || d.uid.empty() || d.name.empty()) continue;
    out.push_back(AudioDevice{d.uid, d.name, d.isBuiltIn || contains(d.uid, "BuiltIn")});
  }
  std::stable_sort(out.begin(), out.end(), [](const AudioDevice& a, const AudioDevice& b) {
    if (a.isBuiltIn != b.isBuiltIn) return a.isBuiltIn;
    return a.name < b.name;
  });
  return out;
}

bool AudioDeviceManager::loadDevices() {
  auto devices = fetchInputDevices();
  if (devices == availableInputDevices_) return false;
  availableInputDevices_ = std::move(devices);
  if (onDevicesChanged) onDevicesChanged();
  return true;
}

void AudioDeviceManager::installDeviceListListener() {
  if (deviceListListenerInstalled_) return;
  std::weak_ptr<int> weak = alive_;
  AudioExecutor* main = env_.main;
  const bool ok = env_.system->addDeviceListListener([this, weak, main] {
    main->post([this, weak] {
      if (weak.lock()) scheduleDeviceListRefresh();
    });
  });
  if (ok) deviceListListenerInstalled_ = true;
}

void AudioDeviceManager::scheduleDeviceListRefresh() {
  if (pendingDeviceListRefreshTask_) pendingDeviceListRefreshTask_->cancel();
  std::weak_ptr<int> weak = alive_;
  pendingDeviceListRefreshTask_ = env_.main->postAfter(kRefreshDebounceNs, [this, weak] {
    if (!weak.lock()) return;
    pendingDeviceListRefreshTask_.reset();
    refreshDevices();
  });
}

void AudioDeviceManager::refreshDevices() {
  if (!loadDevices()) return;
  if (auto uid = env_.defaults->stringValue(kPreferredInputDeviceUIDKey)) {
    auto id = audioDeviceID(*env_.system, *uid);
    if (!id || !audioDeviceHasInput(*env_.system, *id)) {
      audiolog::info("Preferred input device no longer valid: " + *uid, kLogSource);
      env_.notifications->post(std::string(kPreferredInputDeviceDisconnected), nullptr,
                               {{"uid", std::any(*uid)}});
    }
  }
  env_.notifications->post(std::string(kAudioDeviceListChanged), nullptr,
                           {{"devices", std::any(availableInputDevices_)}});
}

void AudioDeviceManager::pruneInvalidPreferences() {
  env_.defaults->remove("PrioritizedDevices");
  env_.defaults->remove("AudioInputMode");
  auto uid = env_.defaults->stringValue(kPreferredInputDeviceUIDKey);
  if (!uid) return;
  auto id = audioDeviceID(*env_.system, *uid);
  if (!id) return;  // may be plugged in later
  if (!audioDeviceHasInput(*env_.system, *id)) {
    audiolog::info("Clearing invalid preferred device (no input capability): " + *uid, kLogSource);
    env_.defaults->remove(kPreferredInputDeviceUIDKey);
  }
}

std::optional<std::string> AudioDeviceManager::validatedPreferredInputDeviceUID() {
  auto uid = env_.defaults->stringValue(kPreferredInputDeviceUIDKey);
  if (!uid) return std::nullopt;
  auto id = audioDeviceID(*env_.system, *uid);
  if (id && audioDeviceHasInput(*env_.system, *id)) return uid;
  audiolog::info("Preferred input device '" + *uid + "' is no longer valid, clearing preference", kLogSource);
  env_.defaults->remove(kPreferredInputDeviceUIDKey);
  return std::nullopt;
}

bool AudioDeviceManager::setPreferredInputDevice(const std::optional<std::string>& uid) {
  if (!uid) {
    env_.defaults->remove(kPreferredInputDeviceUIDKey);
    return true;
  }
  auto id = audioDeviceID(*env_.system, *uid);
  if (!id || !audioDeviceHasInput(*env_.system, *id)) {
    audiolog::error("Cannot set preferred device '" + *uid + "' - not a valid input device", kLogSource);
    return false;
  }
  env_.defaults->set(kPreferredInputDeviceUIDKey, *uid);
  std::string name = *uid;
  for (const auto& d : availableInputDevices_)
    if (d.uid == *uid) name = d.name;
  audiolog::info("Set preferred input device: " + name, kLogSource);
  return true;
}

bool AudioDeviceManager::isInputDeviceAvailable(const std::string& uid) const {
  return std::any_of(availableInputDevices_.begin(), availableInputDevices_.end(),
                     [&](const AudioDevice& d) { return d.uid == uid; });
}

bool AudioDeviceManager::setDefaultInputDevice(const std::optional<std::string>& uid) {
  if (!uid) return true;
  auto id = audioDeviceID(*env_.system, *uid);
  if (!id || !audioDeviceHasInput(*env_.system, *id)) {
    audiolog::error("Cannot set device '" + *uid + "' as input - not a valid input device", kLogSource);
    return false;
  }
  if (auto current = env_.system->defaultInputDevice()) {
    if (audioDeviceUID(*env_.system, *current) == *uid) {
      audiolog::info("Input device already set to: " + *uid, kLogSource);
      return true;
    }
  }
  id = audioDeviceID(*env_.system, *uid);
  if (!id) {
    audiolog::info("Device not found: " + *uid, kLogSource);
    return false;
  }
  const int status = env_.system->setDefaultInputDevice(*id);
  if (status != 0) {
    audiolog::error("Failed to set default input device (error: " + std::to_string(status) + ")", kLogSource);
    return false;
  }
  audiolog::info("Set default input device to: " + audioDeviceName(*env_.system, *id).value_or(*uid), kLogSource);
  return true;
}

bool AudioDeviceManager::isBluetoothMicrophoneInUse() {
  auto uid = validatedPreferredInputDeviceUID();
  if (!uid) {
    auto current = env_.system->defaultInputDevice();
    if (!current) return false;
    uid = audioDeviceUID(*env_.system, *current);
    if (!uid) return false;
  }
  auto id = audioDeviceID(*env_.system, *uid);
  if (!id) return false;
  auto name = audioDeviceName(*env_.system, *id);
  if (!name) return false;
  auto transport = audioDeviceTransportType(*env_.system, *id);
  if (transport && *transport == platform::kTransportBuiltIn) return false;
  if (!isBluetoothDevice(*name, *uid, transport)) return false;
  return std::any_of(availableInputDevices_.begin(), availableInputDevices_.end(), [](const AudioDevice& d) {
    const std::string n = lower(d.name);
    return d.isBuiltIn || contains(n, "macbook") || contains(n, "built-in") || contains(n, "internal");
  });
}

}  // namespace zorel
