#pragma once
// Plays the start and stop cues on a playback graph of its own, one player per
// cue channel, so a stop cue never cuts a start cue short and a new cue on a
// channel replaces the old one. Started on demand, kept warm while dictations
// are likely, stopped after a period without cues; waits 40 ms after every
// start before the first cue so the output path can settle; backs off
// exponentially after failed starts; rebuilds itself when the output hardware
// changes. Driven by SoundEffectsService only.
//
// Main-thread-only: every member runs on the main executor it is given;
// player completions and hardware notices hop there first.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "audio/AudioExecutor.h"
#include "audio/CueChannel.h"
#include "platform/audio/AudioOutputEngine.h"

namespace zorel {

class SoundEffectAudioEngine {
 public:
  using Buffer = std::shared_ptr<const platform::AudioPcmBuffer>;

  SoundEffectAudioEngine(std::unique_ptr<platform::AudioOutputEngine> output, AudioExecutor& mainExecutor);
  ~SoundEffectAudioEngine();
  SoundEffectAudioEngine(const SoundEffectAudioEngine&) = delete;
  SoundEffectAudioEngine& operator=(const SoundEffectAudioEngine&) = delete;

  // Hz: the playback format's rate, else the last good rate; 44100 when not > 0.
  double currentSampleRate();
  bool ensureEngineRunning();
  void play(Buffer buffer, CueChannel channel, const std::string& name, float volume);
  double remainingStabilizationDelay() const;  // seconds
  void extendMinimumKeepAlive(double seconds);
  void scheduleIdleShutdown(double seconds);
  // Cancels a pending idle shutdown and stops the engine now.
  void shutdown();
  void refreshOutputFormat();

  // Application activation and wake from sleep: clear the start back-off.
  void applicationDidBecomeActive();
  void systemWakeFromSleep();
  // The output hardware changed; `noticeUptimeNs` is when the notice arrived.
  void rebuildAfterConfigurationChange(uint64_t noticeUptimeNs);

  // Called after a configuration change restarted the engine.
  std::function<void()> onConfigurationRebuilt;

  // State the cue service reads.
  bool isEngineRunning() const { return isEngineRunning_; }
  bool outputRunning() const { return output_->isRunning(); }
  std::optional<uint64_t> startBackoffUntilNs() const { return startBackoffUntilNs_; }
  const std::optional<platform::AudioFormat>& playbackFormat() const { return playbackFormat_; }
  double sampleRate() const { return sampleRate_; }
  int consecutiveStartFailures() const { return consecutiveStartFailures_; }
  uint64_t playbackGeneration() const { return playbackGeneration_; }
  bool hasPendingPlayback(CueChannel channel) const { return pendingPlaybackTasks_.count(channel) > 0; }
  bool hasIdleShutdown() const { return idleShutdownWorkItem_ && !idleShutdownWorkItem_->isCancelled(); }
  AudioExecutor& mainExecutor() { return main_; }

  // A player-format copy of `buffer` (or the buffer itself when it already
  // fits), or null with an error line.
  Buffer prepareBufferForPlayback(const Buffer& buffer);

  static constexpr uint64_t engineStabilizationDelayNs = 40'000'000;
  static constexpr double postPlaybackKeepAlive = 0.35;
  static constexpr double minimumValidSampleRate = 8000;
  static constexpr double maximumValidSampleRate = 384000;
  static constexpr double fallbackPlaybackSampleRate = 48000;
  static constexpr uint32_t maxSupportedOutputChannels = 8;
  static constexpr double startFailureBackoffBase = 2.0;
  static constexpr double startFailureBackoffMax = 60.0;

 private:
  static bool isValid(const platform::AudioFormat& format);
  std::optional<platform::AudioFormat> validOutputFormat();
  bool configureGraph(platform::AudioFormat& playerFormat);
  void startEngine();
  void recordStartFailure(const std::string& error);
  void playNow(const Buffer& converted, CueChannel channel, const std::string& name, float volume);
  void stopEngineNow();
  void cancelPendingTasks();
  Buffer convertWithConverter(const Buffer& buffer);

  std::unique_ptr<platform::AudioOutputEngine> output_;
  AudioExecutor& main_;
  std::optional<platform::AudioFormat> playbackFormat_;
  double sampleRate_ = 44100;
  bool isEngineRunning_ = false;
  std::optional<uint64_t> engineStartUptimeNs_;
  bool didPlaySinceLastStart_ = false;
  std::map<CueChannel, std::shared_ptr<ScheduledWork>> pendingPlaybackTasks_;
  std::shared_ptr<ScheduledWork> idleShutdownWorkItem_;
  std::optional<uint64_t> minimumKeepAliveUntilNs_;
  uint64_t playbackGeneration_ = 0;
  int consecutiveStartFailures_ = 0;
  std::optional<uint64_t> startBackoffUntilNs_;
  bool didLogSuppressedStartAttempt_ = false;
  bool didLogInvalidHardwareFormat_ = false;
  std::string logSource_ = "SoundEffectAudioEngine";
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // weak handle for deferred work
};

}  // namespace zorel
