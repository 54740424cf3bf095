#pragma once
// One microphone capture graph: bind an input device, attach a sink that
// receives every rendered buffer on the real-time thread, start, tear down.
// Errors carry the codes of the guarded graph operations: 1 an operation
// raised ("<operation> raised <name>: <reason>"), 2 not running after start
// ("Engine not running after start"), 3 binding the device failed ("binding
// input device <id> failed (OSStatus <status>)"); 0 any other start error.
//
// Implementations: PulseInputEngine (a libpulse record stream in 32-bit float
// at the device's own rate and channels), FakeInputEngine (tests).
// Thread-safe; the render callback runs on the implementation's audio thread
// and the configuration handler on any thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zorel::platform {

inline constexpr const char* kAudioEngineGraphErrorDomain = "ZorelAudioEngineGraphErrorDomain";

struct AudioGraphError {
  int code = 0;
  std::string message;  // the localized description
};

struct InputStreamFormat {
  double sampleRate = 0;  // Hz
  uint32_t channelCount = 0;
  bool isFloat32 = true;
  bool isInterleaved = true;
  bool operator==(const InputStreamFormat&) const = default;
};

// buffers: bufferCount pointers (one interleaved buffer, or one per channel);
// hostTimeNs: monotonic time of the first frame, or null when unknown.
using InputRenderCallback =
    std::function<void(const float* const* buffers, uint32_t bufferCount, int64_t frames, const uint64_t* hostTimeNs)>;

class AudioInputEngine {
 public:
  virtual ~AudioInputEngine() = default;

  // Binds `deviceID` and returns the input's format; none with `error`
  // (code 3 or 1) on failure. 0 binds nothing: a new engine follows the system
  // default input, a bound one stays on its device and the format is re-read.
  virtual std::optional<InputStreamFormat> bindInputDevice(uint32_t deviceID, AudioGraphError& error) = 0;
  // The device the input is bound to; none when it cannot be read.
  virtual std::optional<uint32_t> currentDevice() = 0;
  // Attaches the sink in `format`; false with a code-1 error.
  virtual bool attachSink(const InputStreamFormat& format, InputRenderCallback callback, AudioGraphError& error) = 0;
  // Prepares and starts; false with the error (code 1, 2 or 0).
  virtual bool prepareAndStart(AudioGraphError& error) = 0;
  virtual bool isRunning() const = 0;
  // Removes the sink, stops and resets, each step guarded; the first step's
  // failure message ("stop raised ...") or none.
  virtual std::optional<std::string> teardown() = 0;
  virtual void setConfigurationChangeHandler(std::function<void()> handler) = 0;
};

class AudioInputEngineFactory {
 public:
  virtual ~AudioInputEngineFactory() = default;
  virtual std::unique_ptr<AudioInputEngine> makeEngine() = 0;
};

}  // namespace zorel::platform
