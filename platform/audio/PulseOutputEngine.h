#pragma once
// AudioOutputEngine over libpulse: one playback stream per player on the
// default output, in the player format (32-bit float). A scheduled buffer
// flushes what the player's stream still holds and replaces it; completion
// follows the stream's drain. The configuration handler fires when the
// default output changes or the playing output goes away.
//
// Thread-safe; completions and notices run on the libpulse thread.
#include <memory>

#include "platform/audio/AudioOutputEngine.h"

namespace zorel::platform {

class PulseOutputEngine final : public AudioOutputEngine {
 public:
  PulseOutputEngine();
  ~PulseOutputEngine() override;

  std::array<AudioFormat, 3> outputFormatCandidates() override;
  bool start(const AudioFormat& playerFormat, std::string& error) override;
  bool isRunning() const override;
  void stop() override;
  std::optional<AudioFormat> playerFormat() const override;
  void schedule(int player, std::shared_ptr<const AudioPcmBuffer> buffer, float volume,
                std::function<void()> completion) override;
  void stopPlayer(int player) override;
  void setConfigurationChangeHandler(std::function<void()> handler) override;

  struct State;  // defined in the implementation

 private:
  std::shared_ptr<State> state_;
};

}  // namespace zorel::platform
