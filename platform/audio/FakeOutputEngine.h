#pragma once
// In-memory AudioOutputEngine for tests: scripted hardware formats and start
// failures; records every scheduled buffer; completions and configuration
// notices are fired by the test.
//
// Thread-compatible: drive it from the test thread.
#include <deque>
#include <vector>

#include "platform/audio/AudioOutputEngine.h"

namespace zorel::platform {

class FakeOutputEngine final : public AudioOutputEngine {
 public:
  struct Scheduled {
    int player;
    std::shared_ptr<const AudioPcmBuffer> buffer;
    float volume;
    std::function<void()> completion;
  };

  // Scripted state (set by the test).
  std::array<AudioFormat, 3> candidates{AudioFormat{48000, 2}, AudioFormat{48000, 2}, AudioFormat{48000, 2}};
  // Each start pops the front error; an empty string or empty queue succeeds.
  std::deque<std::string> startFailures;
  // When set, the started players report this format instead of the requested one.
  std::optional<AudioFormat> startedFormatOverride;

  // Observed state.
  std::vector<Scheduled> scheduled;
  int startCalls = 0;
  int stopCalls = 0;
  std::vector<int> stoppedPlayers;

  std::array<AudioFormat, 3> outputFormatCandidates() override { return candidates; }
  bool start(const AudioFormat& playerFormat, std::string& error) override {
    ++startCalls;
    if (!startFailures.empty()) {
      std::string failure = startFailures.front();
      startFailures.pop_front();
      if (!failure.empty()) {
        error = failure;
        return false;
      }
    }
    running_ = true;
    format_ = startedFormatOverride.value_or(playerFormat);
    return true;
  }
  bool isRunning() const override { return running_; }
  void stop() override {
    ++stopCalls;
    running_ = false;
    format_.reset();
  }
  std::optional<AudioFormat> playerFormat() const override { return format_; }
  void schedule(int player, std::shared_ptr<const AudioPcmBuffer> buffer, float volume,
                std::function<void()> completion) override {
    scheduled.push_back({player, std::move(buffer), volume, std::move(completion)});
  }
  void stopPlayer(int player) override { stoppedPlayers.push_back(player); }
  void setConfigurationChangeHandler(std::function<void()> handler) override { handler_ = std::move(handler); }

  // Test controls.
  void postConfigurationChange() {
    if (handler_) handler_();
  }
  void setRunning(bool running) { running_ = running; }
  void complete(size_t index) {
    if (index < scheduled.size() && scheduled[index].completion) scheduled[index].completion();
  }

 private:
  bool running_ = false;
  std::optional<AudioFormat> format_;
  std::function<void()> handler_;
};

}  // namespace zorel::platform
