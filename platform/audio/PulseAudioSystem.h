#pragma once
// AudioSystem over libpulse (PulseAudio, or PipeWire's Pulse server).
// Inputs are the server's sources except monitors; outputs its sinks. A
// device's uid is its server name. Transport comes from the device's bus
// ("pci"/"platform" built-in, "usb", "bluetooth"), terminal types from its
// form factor, the data source and jack state from its active port.
//
// Thread-safe; listeners run on the libpulse thread (they must only post).
#include <memory>

#include "platform/audio/AudioSystem.h"

namespace zorel::platform {

namespace pulse {
class Connection;
}

class PulseAudioSystem final : public AudioSystem {
 public:
  PulseAudioSystem();
  ~PulseAudioSystem() override;

  std::optional<std::vector<AudioDeviceInfo>> devices() override;
  std::optional<uint32_t> defaultInputDevice() override;
  std::optional<uint32_t> defaultOutputDevice() override;
  int setDefaultInputDevice(uint32_t deviceID) override;
  bool addDeviceListListener(std::function<void()> listener) override;
  std::optional<float> outputVolume(uint32_t deviceID) override;
  bool hasOutputVolume(uint32_t deviceID) override;
  bool setOutputVolume(uint32_t deviceID, float volume) override;

  // Whether a server answers.
  static bool isServerReachable();

 private:
  std::vector<uint64_t> listenerIds_;
  std::shared_ptr<pulse::Connection> listenerConnection_;
};

}  // namespace zorel::platform
