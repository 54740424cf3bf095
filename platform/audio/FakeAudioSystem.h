#pragma once
// In-memory AudioSystem for tests: a device table the test edits, scripted
// failures, recorded writes. Thread-safe (one mutex).
#include <map>
#include <mutex>

#include "platform/audio/AudioSystem.h"

namespace zorel::platform {

class FakeAudioSystem final : public AudioSystem {
 public:
  std::optional<std::vector<AudioDeviceInfo>> devices() override {
    std::lock_guard lock(mutex_);
    if (failDeviceList) return std::nullopt;
    return deviceTable;
  }
  std::optional<uint32_t> defaultInputDevice() override {
    std::lock_guard lock(mutex_);
    return defaultInput;
  }
  std::optional<uint32_t> defaultOutputDevice() override {
    std::lock_guard lock(mutex_);
    return defaultOutput;
  }
  int setDefaultInputDevice(uint32_t deviceID) override {
    std::lock_guard lock(mutex_);
    ++setDefaultInputCalls;
    if (setDefaultInputStatus != 0) return setDefaultInputStatus;
    for (const auto& d : deviceTable) {
      if (d.id != deviceID || d.inputChannels == 0) continue;
      defaultInput = deviceID;
      return 0;
    }
    return -3;  // not an input device
  }
  bool addDeviceListListener(std::function<void()> listener) override {
    std::lock_guard lock(mutex_);
    if (failListener) return false;
    listeners_.push_back(std::move(listener));
    return true;
  }
  std::optional<float> outputVolume(uint32_t deviceID) override {
    std::lock_guard lock(mutex_);
    auto it = volumes.find(deviceID);
    if (it == volumes.end()) return std::nullopt;
    return it->second;
  }
  bool hasOutputVolume(uint32_t deviceID) override {
    std::lock_guard lock(mutex_);
    return volumes.count(deviceID) > 0;
  }
  bool setOutputVolume(uint32_t deviceID, float volume) override {
    std::lock_guard lock(mutex_);
    volumeWrites.emplace_back(deviceID, volume);
    if (failVolumeWrite || !volumes.count(deviceID) || !(volume >= 0.0f && volume <= 1.0f)) return false;
    volumes[deviceID] = volume;
    return true;
  }

  // Test controls.
  void fireDeviceListChanged() {
    std::vector<std::function<void()>> copy;
    {
      std::lock_guard lock(mutex_);
      copy = listeners_;
    }
    for (auto& l : copy) l();
  }
  template <typename F>
  void edit(F&& f) {
    std::lock_guard lock(mutex_);
    f(*this);
  }

  // Scripted state; edit through edit() while other threads may read.
  std::vector<AudioDeviceInfo> deviceTable;
  std::optional<uint32_t> defaultInput;
  std::optional<uint32_t> defaultOutput;
  std::map<uint32_t, float> volumes;
  bool failDeviceList = false;
  bool failListener = false;
  bool failVolumeWrite = false;
  int setDefaultInputStatus = 0;
  // Observed.
  int setDefaultInputCalls = 0;
  std::vector<std::pair<uint32_t, float>> volumeWrites;

 private:
  std::mutex mutex_;
  std::vector<std::function<void()>> listeners_;
};

}  // namespace zorel::platform
