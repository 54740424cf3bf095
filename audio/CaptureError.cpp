#include "audio/CaptureError.h"

#include <cmath>
#include <cstdio>
#include <charconv>
#include <cstring>

namespace zorel {

std::string formatDoubleDefault(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  // Shortest text that reads back the same value; plain decimals below 1e16.
  char buf[400];
  const auto format = std::fabs(value) < 1e16 ? std::chars_format::fixed : std::chars_format::scientific;
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, format);
  std::string s(buf, ec == std::errc() ? end : buf);
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

CaptureError CaptureError::invalidInputFormat(double sampleRate, uint32_t channelCount) {
  return {Kind::invalidInputFormat, {},
          "Invalid microphone format (sampleRate=" + formatDoubleDefault(sampleRate) +
              ", channels=" + std::to_string(channelCount) + ")"};
}
CaptureError CaptureError::restartFailed(std::string reason) {
  const std::string text = "Microphone capture could not restart (" + reason + ")";
  return {Kind::restartFailed, std::move(reason), text};
}
CaptureError CaptureError::engineGraphException(std::string message) {
  const std::string text = "Audio engine setup raised an exception (" + message + ")";
  return {Kind::engineGraphException, std::move(message), text};
}
CaptureError CaptureError::inputDeviceBindingFailed(std::string message) {
  const std::string text = "Microphone could not be selected (" + message + ")";
  return {Kind::inputDeviceBindingFailed, std::move(message), text};
}
CaptureError CaptureError::failedToCreateBufferCopy() {
  return {Kind::failedToCreateBufferCopy, {}, "Failed to copy live audio buffer"};
}
CaptureError CaptureError::engineStartFailed() {
  return {Kind::engineStartFailed, {}, "Failed to start live audio capture engine"};
}
CaptureError CaptureError::inputDeviceDisconnected() {
  return {Kind::inputDeviceDisconnected, {}, "Input device disconnected during live capture"};
}
CaptureError CaptureError::captureAlreadyStartingOrStopping() {
  return {Kind::captureAlreadyStartingOrStopping, {}, "Capture engine is transitioning state"};
}

CaptureError CaptureError::fromGraphError(const platform::AudioGraphError* error) {
  if (error && error->code == 1) return engineGraphException(error->message);
  if (error && error->code == 3) return inputDeviceBindingFailed(error->message);
  return engineStartFailed();
}

}  // namespace zorel
