#pragma once
// AudioInputEngine over a libpulse record stream: 32-bit float, interleaved,
// at the source's own rate and channel count, 10 ms fragments. The stream is
// not moved when its source goes away: it fails, and the configuration
// handler reports it (as it does when the default input changes while the
// engine follows the default).
//
// Thread-safe; the render callback runs on the libpulse thread.
#include <atomic>
#include <memory>
#include <mutex>

#include "platform/audio/AudioInputEngine.h"

namespace zorel::platform {

namespace pulse {
class Connection;
}

class PulseInputEngine final : public AudioInputEngine {
 public:
  PulseInputEngine();
  ~PulseInputEngine() override;

  std::optional<InputStreamFormat> bindInputDevice(uint32_t deviceID, AudioGraphError& error) override;
  std::optional<uint32_t> currentDevice() override;
  bool attachSink(const InputStreamFormat& format, InputRenderCallback callback, AudioGraphError& error) override;
  bool prepareAndStart(AudioGraphError& error) override;
  bool isRunning() const override;
  std::optional<std::string> teardown() override;
  void setConfigurationChangeHandler(std::function<void()> handler) override;

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::weak_ptr<State>* holder_ = nullptr;  // libpulse callback userdata, owned
};

class PulseInputEngineFactory final : public AudioInputEngineFactory {
 public:
  std::unique_ptr<AudioInputEngine> makeEngine() override { return std::make_unique<PulseInputEngine>(); }
};

}  // namespace zorel::platform
