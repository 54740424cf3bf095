#pragma once
// The capture engine's errors with their user-readable descriptions. The
// engine host throws them too. Immutable value type, thread-safe to share.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/audio/AudioInputEngine.h"

namespace zorel {

class CaptureError : public std::runtime_error {
 public:
  enum class Kind {
    invalidInputFormat,
    restartFailed,
    engineGraphException,
    inputDeviceBindingFailed,
    failedToCreateBufferCopy,
    engineStartFailed,
    inputDeviceDisconnected,
    captureAlreadyStartingOrStopping,
  };

  static CaptureError invalidInputFormat(double sampleRate, uint32_t channelCount);
  static CaptureError restartFailed(std::string reason);
  static CaptureError engineGraphException(std::string message);
  static CaptureError inputDeviceBindingFailed(std::string message);
  static CaptureError failedToCreateBufferCopy();
  static CaptureError engineStartFailed();
  static CaptureError inputDeviceDisconnected();
  static CaptureError captureAlreadyStartingOrStopping();

  // Errors of the guarded graph operations: code 1 becomes
  // engineGraphException, code 3 inputDeviceBindingFailed, anything else
  // (or no error) engineStartFailed.
  static CaptureError fromGraphError(const platform::AudioGraphError* error);

  Kind kind() const { return kind_; }
  const std::string& payload() const { return payload_; }

 private:
  CaptureError(Kind kind, std::string payload, const std::string& description)
      : std::runtime_error(description), kind_(kind), payload_(std::move(payload)) {}
  Kind kind_;
  std::string payload_;
};

// A Double in its default decimal form: 48000 -> "48000.0", 44100.5 -> "44100.5".
std::string formatDoubleDefault(double value);

}  // namespace zorel
