#pragma once
// Owns the microphone capture graph and does every graph operation on its own
// serial queue: binds the chosen input device, keeps the graph of the previous
// session when nothing relevant changed, lets the caller attach its sink,
// starts, watches for configuration changes and tears down.
//
// Threading: start() and stopOnQueue() run on the host's queue (asserted);
// startAsync(), stop() and isEngineRunning() dispatch there and call their
// completions there.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "audio/AudioExecutor.h"
#include "audio/CaptureError.h"
#include "platform/audio/AudioInputEngine.h"

namespace zorel {

class CaptureEngineHost {
 public:
  struct GraphAttachment {
    bool attachedSink = false;  // the caller attached a sink that teardown removes
  };
  struct StartResult {
    platform::InputStreamFormat format;
    double elapsedMs = 0;
    bool reusedEngine = false;
    double runningSince = 0;  // wall-clock seconds
  };
  using AttachGraph = std::function<GraphAttachment(platform::AudioInputEngine& engine,
                                                    const platform::InputStreamFormat& format)>;

  CaptureEngineHost(std::string label, bool reusesEngine, std::shared_ptr<platform::AudioInputEngineFactory> factory,
                    AudioExecutor& queue);
  ~CaptureEngineHost();

  // On the queue. Throws CaptureError or whatever attachGraph throws.
  StartResult start(const std::string& sessionID, uint32_t deviceID, bool forceRebuild,
                    const std::function<bool()>& isCurrent, std::function<void()> onConfigurationChange,
                    const AttachGraph& attachGraph);
  void startAsync(std::string sessionID, uint32_t deviceID, bool forceRebuild, std::function<bool()> isCurrent,
                  std::function<void()> onConfigurationChange, AttachGraph attachGraph,
                  std::function<void(std::variant<StartResult, std::exception_ptr>)> completion);

  // On the queue; the first teardown message, if any.
  std::optional<std::string> stopOnQueue(const std::optional<std::string>& sessionID, bool discardEngine);
  void stop(std::optional<std::string> sessionID, bool discardEngine,
            std::function<void(std::optional<std::string>)> completion = nullptr);
  void isEngineRunning(std::string sessionID, std::function<void(bool)> completion);

  AudioExecutor& queue() { return queue_; }
  const std::string& label() const { return label_; }

 private:
  void discardEngine();
  void removeObserver();

  std::string label_;
  bool reusesEngine_;
  std::shared_ptr<platform::AudioInputEngineFactory> factory_;
  AudioExecutor& queue_;
  // Below: touched only on queue_.
  std::unique_ptr<platform::AudioInputEngine> engine_;
  uint32_t builtDeviceID_ = 0;
  std::optional<platform::InputStreamFormat> builtFormat_;
  std::optional<GraphAttachment> attachment_;
  bool configurationObserver_ = false;
  bool needsRebuild_ = false;
  std::optional<std::string> activeSessionID_;
};

}  // namespace zorel
