#pragma once
// The one entry point for the start and stop cue sounds. It keeps the
// synthesised cues cached per sound and output rate, warms the cue engine up
// ahead of dictations and keeps it running for minutes afterwards, plays the
// chosen cue on its channel at a fixed volume and tells the caller how long it
// would have to wait before the cue is audible.
//
//   auto& cues = SoundEffectsService::shared();
//   cues.prewarm(false);                               // build cues, keep engine 600 s
//   if (auto type = startSoundTypeFromName(storedStartName))
//     cues.playStartCue("start-" + storedStartName, CueChannel::start, *type);
//
// Settings read on every call: "EnableSoundEffects" (default true),
// "StartSoundType" (default "Pop"), "StopSoundType" (default "Thud").
//
// Main-thread-only: every member, including shared(), is called on the main
// thread's actor. No operation throws; a cue that cannot be built or played is
// silently absent.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "audio/CueChannel.h"
#include "audio/SoundType.h"
#include "platform/audio/AudioPcmBuffer.h"

namespace zorel {

class SoundEffectAudioEngine;
class SoundEffectGenerator;

// Where the service reads the user's cue settings. The shared instance reads
// the user defaults; tests hand in their own.
struct CueSettings {
  std::function<bool()> soundEffectsEnabled;                   // "EnableSoundEffects", default true
  std::function<std::optional<std::string>()> startSoundName;  // "StartSoundType", absent: none
  std::function<std::optional<std::string>()> stopSoundName;   // "StopSoundType", absent: none

  // The user's chosen cues, defaults applied; none when the stored name is not
  // one of the catalogue's.
  std::optional<StartSoundType> chosenStartSound() const;
  std::optional<StopSoundType> chosenStopSound() const;
};

class SoundEffectsService {
 public:
  using Buffer = std::shared_ptr<const platform::AudioPcmBuffer>;
  using WallClock = std::function<std::chrono::system_clock::time_point()>;

  // The shared instance, created on first use over the user defaults and the
  // system's audio output.
  static SoundEffectsService& shared();

  // For tests and the composition root: an engine of the caller's choosing.
  SoundEffectsService(std::unique_ptr<SoundEffectAudioEngine> engine, CueSettings settings,
                      WallClock wallClock = nullptr);
  ~SoundEffectsService();
  SoundEffectsService(const SoundEffectsService&) = delete;
  SoundEffectsService& operator=(const SoundEffectsService&) = delete;

  // When sound effects are on: builds the chosen cues and keeps the engine
  // running for at least 600 s (30 s when shortIdle) from now. Otherwise nothing.
  void prewarm(bool shortIdle);

  // The cached or newly built cue at the engine's current rate (5 ms of leading
  // silence included), or null when it cannot be built.
  Buffer startCueBuffer(StartSoundType type);
  Buffer stopCueBuffer(StopSoundType type);

  // Plays the cue; returns the delay in seconds after which it can be taken as
  // audible (at most 0.2 s), or none when no cue was played. `name` is used only
  // in log lines ("start-Pop").
  std::optional<double> playStartCue(std::string_view name, CueChannel channel, StartSoundType type);
  std::optional<double> playStopCue(std::string_view name, CueChannel channel, StopSoundType type);

  // Fills the caches with the chosen cues when sound effects are on.
  void reloadSelectedCues();

  // The cue engine; `audioEngine().shutdown()` stops it at once (used when the
  // user switches sound effects off).
  SoundEffectAudioEngine& audioEngine() { return *audioEngine_; }

  const CueSettings& settings() const { return settings_; }

  // Tuning constants, seconds.
  static constexpr double playbackSafetyMargin = 0.02;
  static constexpr double duckingAudibleWindow = 0.12;
  static constexpr double maxDuckingDelay = 0.2;
  static constexpr double leadingSilenceDuration = 0.005;
  static constexpr double engineUnavailableLogCooldown = 10.0;

  // A new buffer of the same format with 5 ms of silence in front, or the input
  // itself when that is 0 frames or the copy cannot be made.
  static Buffer prependLeadingSilence(const Buffer& buffer);

 private:
  struct SoundCacheKey {
    std::string identifier;
    int64_t sampleRate = 0;
    bool operator==(const SoundCacheKey&) const = default;
  };
  struct SoundCacheKeyHash {
    size_t operator()(const SoundCacheKey& key) const;
  };
  using Cache = std::unordered_map<SoundCacheKey, Buffer, SoundCacheKeyHash>;

  int64_t currentCacheSampleRate();
  void flushCacheIfSampleRateChanged(int64_t rate);
  std::optional<double> playCue(std::string_view name, CueChannel channel,
                                const std::function<Buffer()>& bufferSource);

  std::unique_ptr<SoundEffectAudioEngine> audioEngine_;
  std::unique_ptr<SoundEffectGenerator> soundGenerator_;
  std::string logSource_ = "SoundEffectsService";
  CueSettings settings_;
  WallClock wallClock_;
  Cache startSoundCache_;
  Cache stopSoundCache_;
  std::optional<int64_t> cachedSampleRate_;
  std::chrono::system_clock::time_point nextEngineUnavailableLogAt_{};
  std::shared_ptr<bool> alive_;  // the configuration-rebuilt callback holds this weakly
};

}  // namespace zorel
