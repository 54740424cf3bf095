#pragma once
// The machine's audio devices as the application sees them: inputs and
// outputs with their stable identifiers, names and transports, the default
// input and output, changing the default input, change notices, and the main
// volume and route details of output devices.
//
// Identifiers: a device's `uid` is its server name (for inputs the source
// name); monitor sources are not input devices. `id` is a small number valid
// for this connection (0 means none).
//
// Implementations: PulseAudioSystem (libpulse; also serves PipeWire's Pulse
// server), FakeAudioSystem (tests). Thread-safe; listeners run on an
// implementation thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zorel::platform {

// Four-character codes, as the route descriptions print them.
constexpr uint32_t fourcc(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
         uint32_t(uint8_t(s[3]));
}
inline constexpr uint32_t kTransportBuiltIn = fourcc("bltn");
inline constexpr uint32_t kTransportBluetooth = fourcc("blue");
inline constexpr uint32_t kTransportBluetoothLE = fourcc("blea");
inline constexpr uint32_t kTransportUSB = fourcc("usb ");
inline constexpr uint32_t kTransportVirtual = fourcc("virt");
inline constexpr uint32_t kTransportHDMI = fourcc("hdmi");
inline constexpr uint32_t kTransportFireWire = fourcc("1394");
inline constexpr uint32_t kTerminalHeadphones = fourcc("hdph");
inline constexpr uint32_t kTerminalSpeaker = fourcc("spkr");
inline constexpr uint32_t kTerminalUsbHeadphones = 0x0302;
inline constexpr uint32_t kTerminalHandset = 0x0401;
inline constexpr uint32_t kTerminalHeadset = 0x0402;
inline constexpr uint32_t kDataSourceHeadphones = fourcc("hdpn");
inline constexpr uint32_t kDataSourceInternalSpeaker = fourcc("ispk");

struct AudioDeviceInfo {
  uint32_t id = 0;
  std::string uid;
  std::string name;
  uint32_t inputChannels = 0;   // 0: not an input
  uint32_t outputChannels = 0;  // 0: not an output
  std::optional<uint32_t> transport;  // none: unreadable
  bool isBuiltIn = false;             // the machine's own audio hardware
  double sampleRate = 0;              // Hz
  // Output devices: one terminal type per output stream (0 when unreadable),
  // the current output data source, whether the output jack is connected.
  std::vector<uint32_t> outputTerminalTypes;
  std::optional<uint32_t> outputDataSource;
  std::optional<bool> jackConnected;
  bool operator==(const AudioDeviceInfo&) const = default;
};

class AudioSystem {
 public:
  virtual ~AudioSystem() = default;

  // Every input and output device in the system's order; none when the list
  // cannot be read.
  virtual std::optional<std::vector<AudioDeviceInfo>> devices() = 0;
  virtual std::optional<uint32_t> defaultInputDevice() = 0;
  virtual std::optional<uint32_t> defaultOutputDevice() = 0;
  // 0 on success, else a non-zero status.
  virtual int setDefaultInputDevice(uint32_t deviceID) = 0;
  // Registers a listener for changes of the device list; false when it
  // cannot be registered.
  virtual bool addDeviceListListener(std::function<void()> listener) = 0;

  // Main volume of an output device, 0...1 (the loudest channel); none when
  // the device has no volume or it cannot be read.
  virtual std::optional<float> outputVolume(uint32_t deviceID) = 0;
  virtual bool hasOutputVolume(uint32_t deviceID) = 0;
  virtual bool setOutputVolume(uint32_t deviceID, float volume) = 0;

  // Convenience lookups over devices().
  std::optional<AudioDeviceInfo> device(uint32_t deviceID);
  std::optional<AudioDeviceInfo> deviceWithUID(const std::string& uid);
};

}  // namespace zorel::platform
