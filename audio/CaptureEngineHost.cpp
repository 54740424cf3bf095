#include "audio/CaptureEngineHost.h"

#include <cassert>
#include <cmath>
#include <typeinfo>

namespace zorel {
namespace {

// Graph calls never let an exception through: one becomes the code-1 error
// "<operation> raised <type>: <reason>".
template <typename F>
auto guarded(const char* operation, platform::AudioGraphError& error, F&& call) -> decltype(call()) {
  try {
    return call();
  } catch (const std::exception& e) {
    const std::string reason = e.what();
    error = {1, std::string(operation) + " raised " + typeid(e).name() + ": " +
                    (reason.empty() ? "No reason provided" : reason)};
  } catch (...) {
    error = {1, std::string(operation) + " raised unknown: No reason provided"};
  }
  return decltype(call()){};
}

}  // namespace

CaptureEngineHost::CaptureEngineHost(std::string label, bool reusesEngine,
                                     std::shared_ptr<platform::AudioInputEngineFactory> factory, AudioExecutor& queue)
    : label_(std::move(label)), reusesEngine_(reusesEngine), factory_(std::move(factory)), queue_(queue) {}

CaptureEngineHost::~CaptureEngineHost() {
  if (engine_) {
    engine_->setConfigurationChangeHandler(nullptr);
    engine_->teardown();
  }
}

void CaptureEngineHost::removeObserver() {
  if (configurationObserver_ && engine_) engine_->setConfigurationChangeHandler(nullptr);
  configurationObserver_ = false;
}

void CaptureEngineHost::discardEngine() {
  removeObserver();
  if (engine_) engine_->teardown();
  attachment_.reset();
  activeSessionID_.reset();
  engine_.reset();
  builtFormat_.reset();
  builtDeviceID_ = 0;
}

CaptureEngineHost::StartResult CaptureEngineHost::start(const std::string& sessionID, uint32_t deviceID,
                                                        bool forceRebuild, const std::function<bool()>& isCurrent,
                                                        std::function<void()> onConfigurationChange,
                                                        const AttachGraph& attachGraph) {
  assert(queue_.isCurrent());
  const double t0 = queue_.wallClockSeconds();
  if (!isCurrent()) throw CaptureError::captureAlreadyStartingOrStopping();
  if (attachment_) stopOnQueue(std::nullopt, true);

  bool reused = false;
  std::optional<platform::InputStreamFormat> format;
  bool keep = engine_ && reusesEngine_ && !forceRebuild && !needsRebuild_ && deviceID == builtDeviceID_;
  if (keep) {
    platform::AudioGraphError probeError;
    auto fresh = guarded("inputNode", probeError, [&] { return engine_->bindInputDevice(0, probeError); });
    if (!fresh || !builtFormat_ || !(*fresh == *builtFormat_)) {
      keep = false;
    } else if (deviceID != 0) {
      auto bound = engine_->currentDevice();
      if (!bound || *bound != deviceID) keep = false;
    }
    if (keep) {
      format = fresh;
      reused = true;
    }
  }
  if (!keep) {
    discardEngine();
    auto engine = factory_->makeEngine();
    platform::AudioGraphError bindError;
    auto bound = engine ? guarded("inputNode", bindError, [&] { return engine->bindInputDevice(deviceID, bindError); })
                        : std::nullopt;
    if (!bound) {
      if (engine) engine->teardown();
      throw CaptureError::fromGraphError(engine ? &bindError : nullptr);
    }
    engine_ = std::move(engine);
    builtDeviceID_ = deviceID;
    builtFormat_ = bound;
    needsRebuild_ = false;
    format = bound;
  }
  if (!engine_ || !format) throw CaptureError::engineStartFailed();
  if (!std::isfinite(format->sampleRate) || format->sampleRate <= 0 || format->channelCount == 0) {
    const auto bad = *format;
    discardEngine();
    throw CaptureError::invalidInputFormat(bad.sampleRate, bad.channelCount);
  }

  engine_->setConfigurationChangeHandler(std::move(onConfigurationChange));
  configurationObserver_ = true;
  try {
    attachment_ = attachGraph(*engine_, *format);
  } catch (...) {
    removeObserver();
    needsRebuild_ = true;
    discardEngine();
    throw;
  }
  if (!isCurrent()) {
    stopOnQueue(std::nullopt, false);
    throw CaptureError::captureAlreadyStartingOrStopping();
  }
  platform::AudioGraphError startError;
  if (!guarded("prepare/start", startError, [&] { return engine_->prepareAndStart(startError); })) {
    stopOnQueue(std::nullopt, true);
    throw CaptureError::fromGraphError(&startError);
  }
  activeSessionID_ = sessionID;
  const double t1 = queue_.wallClockSeconds();
  return StartResult{*format, (t1 - t0) * 1000.0, reused, t1};
}

void CaptureEngineHost::startAsync(std::string sessionID, uint32_t deviceID, bool forceRebuild,
                                   std::function<bool()> isCurrent, std::function<void()> onConfigurationChange,
                                   AttachGraph attachGraph,
                                   std::function<void(std::variant<StartResult, std::exception_ptr>)> completion) {
  queue_.post([this, sessionID = std::move(sessionID), deviceID, forceRebuild, isCurrent = std::move(isCurrent),
               onConfigurationChange = std::move(onConfigurationChange), attachGraph = std::move(attachGraph),
               completion = std::move(completion)]() mutable {
    try {
      completion(start(sessionID, deviceID, forceRebuild, isCurrent, std::move(onConfigurationChange), attachGraph));
    } catch (...) {
      completion(std::current_exception());
    }
  });
}

std::optional<std::string> CaptureEngineHost::stopOnQueue(const std::optional<std::string>& sessionID,
                                                          bool discardEngineFlag) {
  assert(queue_.isCurrent());
  if (sessionID && (!activeSessionID_ || *activeSessionID_ != *sessionID)) return std::nullopt;
  activeSessionID_.reset();
  removeObserver();
  std::optional<std::string> message;
  if (engine_) message = engine_->teardown();
  attachment_.reset();
  if (message || discardEngineFlag || !reusesEngine_) discardEngine();
  return message;
}

void CaptureEngineHost::stop(std::optional<std::string> sessionID, bool discardEngineFlag,
                             std::function<void(std::optional<std::string>)> completion) {
  queue_.post([this, sessionID = std::move(sessionID), discardEngineFlag, completion = std::move(completion)] {
    auto message = stopOnQueue(sessionID, discardEngineFlag);
    if (completion) completion(message);
  });
}

void CaptureEngineHost::isEngineRunning(std::string sessionID, std::function<void(bool)> completion) {
  queue_.post([this, sessionID = std::move(sessionID), completion = std::move(completion)] {
    completion(activeSessionID_ && *activeSessionID_ == sessionID && attachment_ && engine_ &&
               engine_->isRunning());
  });
}

}  // namespace zorel
