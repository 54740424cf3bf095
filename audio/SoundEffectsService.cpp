#include "audio/SoundEffectsService.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/SoundEffectAudioEngine.h"
#include "audio/SoundEffectGenerator.h"
#include "audio/internal/AudioLog.h"

namespace zorel {

std::optional<StartSoundType> CueSettings::chosenStartSound() const {
  auto name = startSoundName ? startSoundName() : std::nullopt;
  return startSoundTypeFromName(name ? std::string_view(*name) : kDefaultStartSoundName);
}

std::optional<StopSoundType> CueSettings::chosenStopSound() const {
  auto name = stopSoundName ? stopSoundName() : std::nullopt;
  return stopSoundTypeFromName(name ? std::string_view(*name) : kDefaultStopSoundName);
}

size_t SoundEffectsService::SoundCacheKeyHash::operator()(const SoundCacheKey& key) const {
  return std::hash<std::string>()(key.identifier) * 31u + std::hash<int64_t>()(key.sampleRate);
}

SoundEffectsService::SoundEffectsService(std::unique_ptr<SoundEffectAudioEngine> engine, CueSettings settings,
                                         WallClock wallClock)
    : audioEngine_(std::move(engine)),
      settings_(std::move(settings)),
      wallClock_(std::move(wallClock)),
      alive_(std::make_shared<bool>(true)) {
  if (!wallClock_) wallClock_ = [] { return std::chrono::system_clock::now(); };
  SoundEffectAudioEngine* enginePtr = audioEngine_.get();
  soundGenerator_ = std::make_unique<SoundEffectGenerator>("SoundEffectGenerator",
                                                           [enginePtr] { return enginePtr->currentSampleRate(); });
  if (settings_.soundEffectsEnabled && settings_.soundEffectsEnabled()) reloadSelectedCues();
  std::weak_ptr<bool> weak = alive_;
  audioEngine_->onConfigurationRebuilt = [this, weak] {
    if (weak.lock()) reloadSelectedCues();
  };
}

SoundEffectsService::~SoundEffectsService() {
  alive_.reset();
  audioEngine_->onConfigurationRebuilt = nullptr;
}

int64_t SoundEffectsService::currentCacheSampleRate() {
  audioEngine_->refreshOutputFormat();
  const auto& format = audioEngine_->playbackFormat();
  const double rate = format ? format->sampleRate : audioEngine_->sampleRate();
  return rate > 0 ? static_cast<int64_t>(std::llround(rate)) : 44100;
}

void SoundEffectsService::flushCacheIfSampleRateChanged(int64_t rate) {
  if (cachedSampleRate_ == rate) return;
  startSoundCache_.clear();
  stopSoundCache_.clear();
  cachedSampleRate_ = rate;
  audiolog::info("PCM cache flushed due to sample rate change -> " + std::to_string(rate) + "Hz.", logSource_);
}

SoundEffectsService::Buffer SoundEffectsService::prependLeadingSilence(const Buffer& buffer) {
  if (!buffer) return buffer;
  const double kExact = buffer->format().sampleRate * leadingSilenceDuration;
  const uint32_t k = kExact > 0 ? static_cast<uint32_t>(kExact) : 0;
  if (k == 0 || buffer->channelData(0) == nullptr) return buffer;
  const uint64_t total = static_cast<uint64_t>(k) + buffer->frameLength();
  if (total > UINT32_MAX) return buffer;
  auto out = platform::AudioPcmBuffer::make(buffer->format(), static_cast<uint32_t>(total));
  if (!out) return buffer;
  out->setFrameLength(static_cast<uint32_t>(total));
  for (uint32_t ch = 0; ch < buffer->format().channelCount; ++ch)
    std::copy_n(buffer->channelData(ch), buffer->frameLength(), out->channelData(ch) + k);
  return out;
}

SoundEffectsService::Buffer SoundEffectsService::startCueBuffer(StartSoundType type) {
  const int64_t rate = currentCacheSampleRate();
  flushCacheIfSampleRateChanged(rate);
  SoundCacheKey key{std::string(storedName(type)), rate};
  if (auto it = startSoundCache_.find(key); it != startSoundCache_.end()) return it->second;
  auto built = soundGenerator_->makeStartSound(type);
  if (!built) {
    audiolog::error("Sound generator failed to create start sound for " + key.identifier + ".", logSource_);
    return nullptr;
  }
  Buffer cue = prependLeadingSilence(std::move(built));
  startSoundCache_.emplace(std::move(key), cue);
  return cue;
}

SoundEffectsService::Buffer SoundEffectsService::stopCueBuffer(StopSoundType type) {
  const int64_t rate = currentCacheSampleRate();
  flushCacheIfSampleRateChanged(rate);
  SoundCacheKey key{std::string(storedName(type)), rate};
  if (auto it = stopSoundCache_.find(key); it != stopSoundCache_.end()) return it->second;
  auto built = soundGenerator_->makeStopSound(type);
  if (!built) {
    audiolog::error("Sound generator failed to create stop sound for " + key.identifier + ".", logSource_);
    return nullptr;
  }
  Buffer cue = prependLeadingSilence(std::move(built));
  stopSoundCache_.emplace(std::move(key), cue);
  return cue;
}

std::optional<double> SoundEffectsService::playCue(std::string_view name, CueChannel channel,
                                                   const std::function<Buffer()>& bufferSource) {
  const bool wasRunning = audioEngine_->isEngineRunning() && audioEngine_->outputRunning();
  const std::string nameText(name);
  if (audioEngine_->ensureEngineRunning()) {
    Buffer buffer = bufferSource();
    if (!buffer) {
      audiolog::error("Failed to generate buffer for " + nameText + ".", logSource_);
      if (!wasRunning) audioEngine_->shutdown();
      return std::nullopt;
    }
    const double settle = audioEngine_->remainingStabilizationDelay();
    const double duration = static_cast<double>(buffer->frameLength()) / buffer->format().sampleRate;
    audioEngine_->play(buffer, channel, nameText, 0.8f);
    return std::min(maxDuckingDelay, settle + std::min(duckingAudibleWindow, duration) + playbackSafetyMargin);
  }
  const auto now = wallClock_();
  if (now >= nextEngineUnavailableLogAt_) {
    const auto backoff = audioEngine_->startBackoffUntilNs();
    const uint64_t nowNs = audioEngine_->mainExecutor().uptimeNs();
    if (!backoff || nowNs >= *backoff) {
      audiolog::info("Audio engine unavailable; skipping " + nameText + " cue playback.", logSource_);
    } else {
      char remaining[32];
      std::snprintf(remaining, sizeof remaining, "%.1f", static_cast<double>(*backoff - nowNs) / 1e9);
      audiolog::info("Audio engine unavailable; suppressing " + nameText +
                         " cue while startup backoff is active (" + remaining + "s remaining).",
                     logSource_);
    }
    nextEngineUnavailableLogAt_ =
        now + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                  std::chrono::duration<double>(engineUnavailableLogCooldown));
  }
  return std::nullopt;
}

std::optional<double> SoundEffectsService::playStartCue(std::string_view name, CueChannel channel,
                                                        StartSoundType type) {
  return playCue(name, channel, [this, type] { return startCueBuffer(type); });
}

std::optional<double> SoundEffectsService::playStopCue(std::string_view name, CueChannel channel,
                                                       StopSoundType type) {
  return playCue(name, channel, [this, type] { return stopCueBuffer(type); });
}

void SoundEffectsService::prewarm(bool shortIdle) {
  if (!settings_.soundEffectsEnabled || !settings_.soundEffectsEnabled()) return;
  if (auto start = settings_.chosenStartSound()) startCueBuffer(*start);
  if (auto stop = settings_.chosenStopSound()) stopCueBuffer(*stop);
  if (!audioEngine_->ensureEngineRunning()) return;
  const double s = shortIdle ? 30.0 : 600.0;
  audioEngine_->extendMinimumKeepAlive(s);
  audioEngine_->scheduleIdleShutdown(s);
}

void SoundEffectsService::reloadSelectedCues() {
  if (!settings_.soundEffectsEnabled || !settings_.soundEffectsEnabled()) return;
  if (auto start = settings_.chosenStartSound()) startCueBuffer(*start);
  if (auto stop = settings_.chosenStopSound()) stopCueBuffer(*stop);
}

}  // namespace zorel
