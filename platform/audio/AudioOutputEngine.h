#pragma once
// A small playback graph for short sounds: a fixed number of players mixed
// into the default output device. Each player plays one buffer at a time; a
// newly scheduled buffer interrupts the one playing on that player.
//
// Implementations: PulseOutputEngine (libpulse), FakeOutputEngine (tests).
// Thread-safe; completions and configuration notices arrive on an
// implementation thread and must only hop to the caller's executor.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/audio/AudioPcmBuffer.h"

namespace zorel::platform {

class AudioOutputEngine {
 public:
  static constexpr int kPlayerCount = 2;

  virtual ~AudioOutputEngine() = default;

  // The output device's formats as the graph sees them, in order: what the
  // output expects from the mixer, what the device renders, what the mixer
  // produces. Unknown entries have rate 0 and 0 channels.
  virtual std::array<AudioFormat, 3> outputFormatCandidates() = 0;

  // Connects the players in `playerFormat` and starts; false with a reason.
  virtual bool start(const AudioFormat& playerFormat, std::string& error) = 0;
  virtual bool isRunning() const = 0;
  // Stops every player and the graph; safe when stopped.
  virtual void stop() = 0;
  // The format the players were connected with; none while stopped.
  virtual std::optional<AudioFormat> playerFormat() const = 0;

  // Plays `buffer` (in the player format) on `player` at `volume` (0...1),
  // interrupting what that player plays. `completion` runs once when the
  // buffer has been played out or was interrupted or stopped.
  virtual void schedule(int player, std::shared_ptr<const AudioPcmBuffer> buffer, float volume,
                        std::function<void()> completion) = 0;
  virtual void stopPlayer(int player) = 0;

  // Called when the output hardware changed (device, rate, channels).
  virtual void setConfigurationChangeHandler(std::function<void()> handler) = 0;
};

}  // namespace zorel::platform
