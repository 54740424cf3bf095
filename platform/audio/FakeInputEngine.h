#pragma once
// In-memory AudioInputEngine for tests: scripted bind, attach and start
// failures, a scripted input format and bound device, configuration notices
// and rendering of test buffers through the attached sink.
//
// The factory keeps every engine it made (engines()) so tests can drive them.
// Thread-safe for the members the capture code calls; test controls from the
// test thread.
#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/audio/AudioInputEngine.h"

namespace zorel::platform {

struct FakeInputScript {
  InputStreamFormat format{48000, 1, true, true};
  std::optional<uint32_t> boundDevice;  // what currentDevice() reports; none: the requested one
  std::deque<AudioGraphError> bindFailures, attachFailures, startFailures;  // code < 0: no failure
  bool runningAfterStart = true;
  std::optional<std::string> teardownMessage;
};

class FakeInputEngine final : public AudioInputEngine {
 public:
  explicit FakeInputEngine(std::shared_ptr<FakeInputScript> script) : script_(std::move(script)) {}

  std::optional<InputStreamFormat> bindInputDevice(uint32_t deviceID, AudioGraphError& error) override {
    std::lock_guard lock(mutex_);
    if (auto f = pop(script_->bindFailures)) {
      error = *f;
      return std::nullopt;
    }
    // Device 0 binds nothing: a bound engine stays on its device.
    if (deviceID != 0 || !device_) device_ = script_->boundDevice.value_or(deviceID);
    ++bindCalls;
    return script_->format;
  }
  std::optional<uint32_t> currentDevice() override {
    std::lock_guard lock(mutex_);
    return device_;
  }
  bool attachSink(const InputStreamFormat&, InputRenderCallback callback, AudioGraphError& error) override {
    std::lock_guard lock(mutex_);
    if (auto f = pop(script_->attachFailures)) {
      error = *f;
      return false;
    }
    sink_ = std::move(callback);
    return true;
  }
  bool prepareAndStart(AudioGraphError& error) override {
    std::lock_guard lock(mutex_);
    if (auto f = pop(script_->startFailures)) {
      error = *f;
      return false;
    }
    running_ = script_->runningAfterStart;
    if (!running_) error = AudioGraphError{2, "Engine not running after start"};
    return running_;
  }
  bool isRunning() const override { return running_.load(); }
  std::optional<std::string> teardown() override {
    std::lock_guard lock(mutex_);
    running_ = false;
    sink_ = nullptr;
    ++teardowns;
    return script_->teardownMessage;
  }
  void setConfigurationChangeHandler(std::function<void()> handler) override {
    std::lock_guard lock(mutex_);
    configHandler_ = std::move(handler);
  }

  // Test controls.
  // Renders one interleaved buffer through the sink (as the audio thread would).
  bool render(const std::vector<float>& interleaved, uint32_t channels) {
    InputRenderCallback sink;
    {
      std::lock_guard lock(mutex_);
      sink = sink_;
    }
    if (!sink || !running_) return false;
    const float* ptr = interleaved.data();
    sink(&ptr, 1, static_cast<int64_t>(interleaved.size() / channels), nullptr);
    return true;
  }
  void postConfigurationChange() {
    std::function<void()> handler;
    {
      std::lock_guard lock(mutex_);
      handler = configHandler_;
    }
    if (handler) handler();
  }
  void setRunning(bool running) { running_ = running; }
  // The input moved to another device behind the engine's back.
  void setCurrentDevice(std::optional<uint32_t> device) {
    std::lock_guard lock(mutex_);
    device_ = device;
  }
  bool hasSink() {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(sink_);
  }

  int bindCalls = 0;
  int teardowns = 0;

 private:
  static std::optional<AudioGraphError> pop(std::deque<AudioGraphError>& q) {
    if (q.empty()) return std::nullopt;
    auto e = q.front();
    q.pop_front();
    if (e.code < 0) return std::nullopt;
    return e;
  }
  std::shared_ptr<FakeInputScript> script_;
  std::mutex mutex_;
  std::optional<uint32_t> device_;
  InputRenderCallback sink_;
  std::function<void()> configHandler_;
  std::atomic<bool> running_{false};
};

class FakeInputEngineFactory final : public AudioInputEngineFactory {
 public:
  std::shared_ptr<FakeInputScript> script = std::make_shared<FakeInputScript>();
  std::unique_ptr<AudioInputEngine> makeEngine() override {
    auto engine = std::make_unique<FakeInputEngine>(script);
    std::lock_guard lock(mutex_);
    made_.push_back(engine.get());
    return engine;
  }
  // The most recently made engine (may be destroyed already if discarded).
  FakeInputEngine* latest() {
    std::lock_guard lock(mutex_);
    return made_.empty() ? nullptr : made_.back();
  }
  size_t madeCount() {
    std::lock_guard lock(mutex_);
    return made_.size();
  }

 private:
  std::mutex mutex_;
  std::vector<FakeInputEngine*> made_;
};

}  // namespace zorel::platform
