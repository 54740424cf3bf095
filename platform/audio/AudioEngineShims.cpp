#include "platform/audio/AudioEngineShims.h"

#include <utility>

#include "platform/log/ExceptionDescription.h"

namespace zorel {

namespace {

constexpr int kRaised = 1;
constexpr int kNotRunning = 2;

platform::AudioGraphError raisedError(const char* operation) {
  const auto d = internal::describeCurrentException();
  return platform::AudioGraphError{kRaised,
                                   std::string(operation) + " raised " + d.name + ": " + internal::reasonOrPlaceholder(d)};
}

void fill(platform::AudioGraphError* out, platform::AudioGraphError error) {
  if (out) *out = std::move(error);
}

}  // namespace

bool guardedEngineBindInputDevice(platform::AudioInputEngine& engine, std::uint32_t deviceID,
                                  std::optional<platform::InputStreamFormat>* format,
                                  platform::AudioGraphError* error) {
  try {
    platform::AudioGraphError engineError;
    auto bound = engine.bindInputDevice(deviceID, engineError);
    if (format) *format = bound;
    if (!bound) fill(error, std::move(engineError));
    return bound.has_value();
  } catch (...) {
    if (format) format->reset();
    fill(error, raisedError("inputNode"));
    return false;
  }
}

bool guardedEngineAttachAndConnect(platform::AudioInputEngine& engine, const platform::InputStreamFormat& format,
                                   platform::InputRenderCallback sink, platform::AudioGraphError* error) {
  try {
    platform::AudioGraphError engineError;
    const bool ok = engine.attachSink(format, std::move(sink), engineError);
    if (!ok) fill(error, std::move(engineError));
    return ok;
  } catch (...) {
    fill(error, raisedError("attach/connect"));
    return false;
  }
}

bool guardedEnginePrepareAndStart(platform::AudioInputEngine& engine, platform::AudioGraphError* error) {
  try {
    platform::AudioGraphError engineError;
    if (!engine.prepareAndStart(engineError)) {
      fill(error, std::move(engineError));
      return false;
    }
    if (!engine.isRunning()) {
      fill(error, platform::AudioGraphError{kNotRunning, "Engine not running after start"});
      return false;
    }
    return true;
  } catch (...) {
    fill(error, raisedError("prepare/start"));
    return false;
  }
}

std::optional<std::string> guardedEngineTeardown(platform::AudioInputEngine& engine) {
  try {
    return engine.teardown();
  } catch (...) {
    const auto d = internal::describeCurrentException();
    return "teardown raised " + d.name + ": " + d.reason;
  }
}

}  // namespace zorel
