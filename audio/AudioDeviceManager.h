#pragma once
// The microphones the user can choose from: keeps the list of input devices
// (built-in first, then by name), follows the system's device list with a
// 150 ms debounce, stores and validates the preferred input device under
// "PreferredInputDeviceUID", announces "audioDeviceListChanged" and
// "preferredInputDeviceDisconnected", and can make a device the default input.
//
// Threading: the list and the instance operations are main-thread-only (they
// run on the main executor); the queries marked "any thread" touch only the
// audio system and the user defaults, both thread-safe.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/AudioExecutor.h"
#include "platform/audio/AudioSystem.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"

namespace zorel {

struct AudioDevice {
  std::string uid;  // the input's stable identifier (its source name)
  std::string name;
  bool isBuiltIn = false;
  bool operator==(const AudioDevice&) const = default;
};

inline constexpr std::string_view kPreferredInputDeviceUIDKey = "PreferredInputDeviceUID";
inline constexpr std::string_view kPreferredInputDeviceDisconnected = "preferredInputDeviceDisconnected";
inline constexpr std::string_view kAudioDeviceListChanged = "audioDeviceListChanged";

class AudioDeviceManager {
 public:
  struct Environment {
    std::shared_ptr<platform::AudioSystem> system;
    platform::UserDefaults* defaults = nullptr;        // the settings store's defaults
    platform::NotificationCenter* notifications = nullptr;
    AudioExecutor* main = nullptr;
  };

  // The shared manager over the system's audio, created on first use.
  static AudioDeviceManager& shared();
  // Installs the environment of the shared manager before its first use
  // (the composition root); without it shared() uses the defaults below.
  static void configureShared(Environment environment);

  explicit AudioDeviceManager(Environment environment);
  ~AudioDeviceManager();

  const std::vector<AudioDevice>& availableInputDevices() const { return availableInputDevices_; }
  // Called after availableInputDevices changed (observers: settings views).
  std::function<void()> onDevicesChanged;

  bool loadDevices();
  void refreshDevices();
  void scheduleDeviceListRefresh();
  void installDeviceListListener();
  bool setPreferredInputDevice(const std::optional<std::string>& uid);
  bool isInputDeviceAvailable(const std::string& uid) const;
  bool isBluetoothMicrophoneInUse();

  // Any thread.
  void pruneInvalidPreferences();
  std::vector<AudioDevice> fetchInputDevices() const;
  std::optional<std::string> validatedPreferredInputDeviceUID();
  bool setDefaultInputDevice(const std::optional<std::string>& uid);

  platform::AudioSystem& system() { return *env_.system; }
  bool hasPendingRefresh() const { return pendingDeviceListRefreshTask_ != nullptr; }

 private:
  Environment env_;
  std::vector<AudioDevice> availableInputDevices_;
  bool deviceListListenerInstalled_ = false;
  std::shared_ptr<ScheduledWork> pendingDeviceListRefreshTask_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Device queries over the audio system (any thread).
std::optional<uint32_t> audioDeviceID(platform::AudioSystem& system, const std::string& uid);
bool audioDeviceHasInput(platform::AudioSystem& system, uint32_t deviceID);
std::optional<std::string> audioDeviceName(platform::AudioSystem& system, uint32_t deviceID);
std::optional<std::string> audioDeviceUID(platform::AudioSystem& system, uint32_t deviceID);
std::optional<uint32_t> audioDeviceTransportType(platform::AudioSystem& system, uint32_t deviceID);
bool isBluetoothDevice(const std::string& name, const std::string& uid, std::optional<uint32_t> transportType);

}  // namespace zorel
