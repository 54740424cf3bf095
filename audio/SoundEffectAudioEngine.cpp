#include "audio/SoundEffectAudioEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "audio/internal/AudioLog.h"
#include "platform/audio/StreamingResampler.h"

namespace zorel {
namespace {

std::string fmt1(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

std::string wholeNumber(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", v);
  return buf;
}

int playerIndex(CueChannel channel) {
  switch (channel) {
    case CueChannel::start: return 0;
    case CueChannel::stop: return 1;
  }
  return 0;
}

}  // namespace

SoundEffectAudioEngine::SoundEffectAudioEngine(std::unique_ptr<platform::AudioOutputEngine> output,
                                               AudioExecutor& mainExecutor)
    : output_(std::move(output)), main_(mainExecutor) {
  refreshOutputFormat();
  std::weak_ptr<int> weak = alive_;
  output_->setConfigurationChangeHandler([this, weak, &main = main_] {
    const uint64_t t = main.uptimeNs();
    main.post([this, weak, t] {
      if (weak.lock()) rebuildAfterConfigurationChange(t);
    });
  });
}

SoundEffectAudioEngine::~SoundEffectAudioEngine() {
  output_->setConfigurationChangeHandler(nullptr);
  cancelPendingTasks();
  if (idleShutdownWorkItem_) idleShutdownWorkItem_->cancel();
  output_->stop();
}

bool SoundEffectAudioEngine::isValid(const platform::AudioFormat& format) {
  return std::isfinite(format.sampleRate) && format.sampleRate >= minimumValidSampleRate &&
         format.sampleRate <= maximumValidSampleRate && format.channelCount >= 1 &&
         format.channelCount <= maxSupportedOutputChannels;
}

std::optional<platform::AudioFormat> SoundEffectAudioEngine::validOutputFormat() {
  for (const auto& candidate : output_->outputFormatCandidates())
    if (isValid(candidate)) return candidate;
  return std::nullopt;
}

void SoundEffectAudioEngine::refreshOutputFormat() {
  if (auto hw = validOutputFormat()) {
    sampleRate_ = hw->sampleRate;
    didLogInvalidHardwareFormat_ = false;
    return;
  }
  if (!std::isfinite(sampleRate_) || sampleRate_ < minimumValidSampleRate || sampleRate_ > maximumValidSampleRate)
    sampleRate_ = fallbackPlaybackSampleRate;
  if (!didLogInvalidHardwareFormat_) {
    const auto c = output_->outputFormatCandidates();
    audiolog::info("Output hardware format was invalid (input: sr=" + wholeNumber(c[0].sampleRate) +
                       ", ch=" + std::to_string(c[0].channelCount) + "; output: sr=" + wholeNumber(c[1].sampleRate) +
                       ", ch=" + std::to_string(c[1].channelCount) + "). Falling back to " +
                       wholeNumber(sampleRate_) + "Hz.",
                   logSource_);
    didLogInvalidHardwareFormat_ = true;
  }
}

double SoundEffectAudioEngine::currentSampleRate() {
  refreshOutputFormat();
  const double rate = playbackFormat_ ? playbackFormat_->sampleRate : sampleRate_;
  return rate > 0 ? rate : 44100;
}

bool SoundEffectAudioEngine::configureGraph(platform::AudioFormat& playerFormat) {
  refreshOutputFormat();
  if (auto hw = validOutputFormat()) {
    sampleRate_ = hw->sampleRate;
    didLogInvalidHardwareFormat_ = false;
  } else if (!std::isfinite(sampleRate_) || sampleRate_ < minimumValidSampleRate ||
             sampleRate_ > maximumValidSampleRate) {
    sampleRate_ = fallbackPlaybackSampleRate;
  }
  playerFormat = platform::AudioFormat{sampleRate_, 1};
  if (!playerFormat.isUsable()) {
    audiolog::error("Failed to create player format for audio engine.", logSource_);
    return false;
  }
  playbackFormat_ = playerFormat;
  return true;
}

void SoundEffectAudioEngine::startEngine() {
  audiolog::info(std::string("Starting audio engine - current state: running=") +
                     (output_->isRunning() ? "true" : "false"),
                 logSource_);
  if (output_->isRunning()) output_->stop();
  platform::AudioFormat playerFormat;
  if (!configureGraph(playerFormat)) {
    isEngineRunning_ = false;
    return;
  }
  std::string error;
  if (!output_->start(playerFormat, error)) {
    recordStartFailure(error);
    isEngineRunning_ = false;
    playbackFormat_.reset();
    return;
  }
  isEngineRunning_ = true;
  consecutiveStartFailures_ = 0;
  startBackoffUntilNs_.reset();
  didLogSuppressedStartAttempt_ = false;
  engineStartUptimeNs_ = main_.uptimeNs();
  didPlaySinceLastStart_ = false;
  playbackFormat_ = output_->playerFormat();
  if (playbackFormat_ && isValid(*playbackFormat_)) sampleRate_ = playbackFormat_->sampleRate;
  audiolog::info("Audio engine started (sampleRate: " + wholeNumber(sampleRate_) + ", channels: " +
                     std::to_string(playbackFormat_ ? playbackFormat_->channelCount : 0) + ").",
                 logSource_);
}

void SoundEffectAudioEngine::recordStartFailure(const std::string& error) {
  consecutiveStartFailures_ += 1;
  const double delay =
      std::min(startFailureBackoffMax, startFailureBackoffBase * std::pow(2.0, consecutiveStartFailures_ - 1));
  startBackoffUntilNs_ = main_.uptimeNs() + static_cast<uint64_t>(delay * 1e9);
  didLogSuppressedStartAttempt_ = false;
  audiolog::error("Failed to start audio engine: " + error + ". Cue playback will back off for " + fmt1(delay) + "s.",
                  logSource_);
}

bool SoundEffectAudioEngine::ensureEngineRunning() {
  if (isEngineRunning_ && output_->isRunning()) return true;
  if (startBackoffUntilNs_) {
    const uint64_t now = main_.uptimeNs();
    if (now >= *startBackoffUntilNs_) {
      startBackoffUntilNs_.reset();
      didLogSuppressedStartAttempt_ = false;
    } else {
      if (didLogSuppressedStartAttempt_) return false;
      const double remaining = static_cast<double>(*startBackoffUntilNs_ - now) / 1e9;
      audiolog::info("Audio engine start is temporarily suppressed for " + fmt1(remaining) +
                         "s after repeated startup failures.",
                     logSource_);
      didLogSuppressedStartAttempt_ = true;
      return false;
    }
  }
  startEngine();
  return isEngineRunning_ && output_->isRunning();
}

void SoundEffectAudioEngine::cancelPendingTasks() {
  for (auto& [channel, task] : pendingPlaybackTasks_) task->cancel();
  pendingPlaybackTasks_.clear();
}

void SoundEffectAudioEngine::play(Buffer buffer, CueChannel channel, const std::string& name, float volume) {
  if (!buffer) {
    audiolog::info("Failed to generate " + name + " buffer.", logSource_);
    return;
  }
  if (idleShutdownWorkItem_) idleShutdownWorkItem_->cancel();
  if (auto it = pendingPlaybackTasks_.find(channel); it != pendingPlaybackTasks_.end()) {
    it->second->cancel();
    pendingPlaybackTasks_.erase(it);
  }
  if (!ensureEngineRunning()) {
    audiolog::error("Unable to start audio engine for " + name + " playback.", logSource_);
    return;
  }
  Buffer converted = prepareBufferForPlayback(buffer);
  if (!converted) {
    audiolog::error("Unable to prepare " + name + " buffer for playback.", logSource_);
    return;
  }
  if (engineStartUptimeNs_ && !didPlaySinceLastStart_) {
    const uint64_t now = main_.uptimeNs();
    const uint64_t elapsed = now > *engineStartUptimeNs_ ? now - *engineStartUptimeNs_ : 0;
    if (elapsed < engineStabilizationDelayNs) {
      const uint64_t wait = engineStabilizationDelayNs - elapsed;
      char ms[64];
      std::snprintf(ms, sizeof ms, "%g", static_cast<double>(wait) / 1'000'000.0);
      audiolog::info("Deferring " + name + " playback by " + ms + "ms to allow audio path stabilization.",
                     logSource_);
      std::weak_ptr<int> weak = alive_;
      auto task = main_.postAfter(wait, [this, weak, converted, channel, name, volume] {
        if (!weak.lock()) return;
        pendingPlaybackTasks_.erase(channel);
        playNow(converted, channel, name, volume);
      });
      pendingPlaybackTasks_[channel] = task;
      return;
    }
  }
  playNow(converted, channel, name, volume);
}

void SoundEffectAudioEngine::playNow(const Buffer& converted, CueChannel channel, const std::string& name,
                                     float volume) {
  playbackGeneration_ += 1;
  const uint64_t g = playbackGeneration_;
  std::weak_ptr<int> weak = alive_;
  AudioExecutor& main = main_;
  output_->schedule(playerIndex(channel), converted, volume, [this, weak, g, &main] {
    main.post([this, weak, g] {
      if (!weak.lock()) return;
      if (playbackGeneration_ == g) scheduleIdleShutdown(postPlaybackKeepAlive);
    });
  });
  didPlaySinceLastStart_ = true;
  scheduleIdleShutdown(converted->duration() + postPlaybackKeepAlive);
  char vol[32];
  std::snprintf(vol, sizeof vol, "%g", static_cast<double>(volume));
  audiolog::info("Playing " + name + " sound at volume " + vol + ".", logSource_);
}

SoundEffectAudioEngine::Buffer SoundEffectAudioEngine::prepareBufferForPlayback(const Buffer& buffer) {
  if (!playbackFormat_ || !buffer) return buffer;
  const auto& src = buffer->format();
  const auto& dst = *playbackFormat_;
  const bool ratesMatch = std::fabs(src.sampleRate - dst.sampleRate) < 0.5;
  if (src.channelCount == dst.channelCount && ratesMatch) return buffer;
  if (src.channelCount == 1 && dst.channelCount == 2 && ratesMatch) {
    auto out = platform::AudioPcmBuffer::make(dst, buffer->frameCapacity());
    const float* in = buffer->channelData(0);
    if (!out || !in) {
      audiolog::error("Failed to allocate stereo buffer for conversion.", logSource_);
      return nullptr;
    }
    out->setFrameLength(buffer->frameLength());
    std::copy_n(in, buffer->frameLength(), out->channelData(0));
    std::copy_n(in, buffer->frameLength(), out->channelData(1));
    return out;
  }
  if (src.channelCount == 2 && dst.channelCount == 1 && ratesMatch) {
    auto out = platform::AudioPcmBuffer::make(dst, buffer->frameCapacity());
    const float* l = buffer->channelData(0);
    const float* r = buffer->channelData(1);
    if (!out || !l || !r) {
      audiolog::error("Failed to allocate mono buffer for conversion.", logSource_);
      return nullptr;
    }
    out->setFrameLength(buffer->frameLength());
    float* m = out->channelData(0);
    for (uint32_t i = 0; i < buffer->frameLength(); ++i) m[i] = (l[i] + r[i]) * 0.5f;
    return out;
  }
  Buffer converted = convertWithConverter(buffer);
  if (!converted) {
    audiolog::error("Unsupported buffer format for playback (source channels: " + std::to_string(src.channelCount) +
                        ", sampleRate: " + wholeNumber(src.sampleRate) +
                        "; target channels: " + std::to_string(dst.channelCount) +
                        ", sampleRate: " + wholeNumber(dst.sampleRate) + ").",
                    logSource_);
  }
  return converted;
}

// Channel mapping (mono to all, down-mix by averaging, or channel by channel)
// and rate conversion with a one-shot streaming resampler per channel.
SoundEffectAudioEngine::Buffer SoundEffectAudioEngine::convertWithConverter(const Buffer& buffer) {
  const auto& src = buffer->format();
  const auto& dst = *playbackFormat_;
  const uint32_t frames = buffer->frameLength();
  std::vector<std::vector<float>> mapped(dst.channelCount);
  for (uint32_t c = 0; c < dst.channelCount; ++c) {
    auto& ch = mapped[c];
    ch.assign(frames, 0.0f);
    if (src.channelCount == 1 || c < src.channelCount) {
      const float* in = buffer->channelData(src.channelCount == 1 ? 0 : c);
      if (in) std::copy_n(in, frames, ch.data());
    } else {
      for (uint32_t s = 0; s < src.channelCount; ++s) {
        const float* in = buffer->channelData(s);
        for (uint32_t i = 0; in && i < frames; ++i) ch[i] += in[i] / static_cast<float>(src.channelCount);
      }
    }
  }
  if (dst.channelCount == 1 && src.channelCount > 1) {
    std::fill(mapped[0].begin(), mapped[0].end(), 0.0f);
    for (uint32_t s = 0; s < src.channelCount; ++s) {
      const float* in = buffer->channelData(s);
      for (uint32_t i = 0; in && i < frames; ++i) mapped[0][i] += in[i] / static_cast<float>(src.channelCount);
    }
  }
  const bool sameRate = std::fabs(src.sampleRate - dst.sampleRate) < 0.5;
  std::vector<std::vector<float>> outChannels(dst.channelCount);
  for (uint32_t c = 0; c < dst.channelCount; ++c) {
    if (sameRate) {
      outChannels[c] = std::move(mapped[c]);
      continue;
    }
    auto resampler = platform::StreamingResampler::create(src.sampleRate, dst.sampleRate);
    if (!resampler) {
      audiolog::error("Failed to create AVAudioConverter from " + src.description() + " to " + dst.description() + ".",
                      logSource_);
      return nullptr;
    }
    resampler->process(mapped[c].data(), frames, outChannels[c]);
    resampler->flush(outChannels[c]);
  }
  const double capacityExact = std::ceil(dst.sampleRate / std::max(1.0, src.sampleRate) * frames) + 32;
  const uint32_t capacity = static_cast<uint32_t>(std::max(32.0, capacityExact));
  auto out = platform::AudioPcmBuffer::make(dst, capacity);
  if (!out) {
    audiolog::error("Failed to allocate converted playback buffer.", logSource_);
    return nullptr;
  }
  const size_t produced = std::min<size_t>(outChannels[0].size(), capacity);
  if (produced == 0) {
    audiolog::error("Buffer conversion produced empty output.", logSource_);
    return nullptr;
  }
  for (uint32_t c = 0; c < dst.channelCount; ++c)
    std::copy_n(outChannels[c].data(), std::min(produced, outChannels[c].size()), out->channelData(c));
  out->setFrameLength(static_cast<uint32_t>(produced));
  return out;
}

void SoundEffectAudioEngine::scheduleIdleShutdown(double seconds) {
  if (idleShutdownWorkItem_) idleShutdownWorkItem_->cancel();
  const uint64_t now = main_.uptimeNs();
  if (minimumKeepAliveUntilNs_ && now >= *minimumKeepAliveUntilNs_) minimumKeepAliveUntilNs_.reset();
  const double requestedD = seconds > 0 ? seconds * 1e9 : 0.0;
  const uint64_t requested =
      requestedD >= static_cast<double>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                             : static_cast<uint64_t>(requestedD);
  uint64_t delay = requested;
  if (minimumKeepAliveUntilNs_ && *minimumKeepAliveUntilNs_ > now) {
    const uint64_t remaining = *minimumKeepAliveUntilNs_ - now;
    if (remaining >= requested) delay = remaining;
  }
  if (delay == 0) {
    stopEngineNow();
    return;
  }
  std::weak_ptr<int> weak = alive_;
  idleShutdownWorkItem_ = main_.postAfter(delay, [this, weak] {
    if (weak.lock()) stopEngineNow();
  });
}

void SoundEffectAudioEngine::extendMinimumKeepAlive(double seconds) {
  if (!(seconds > 0)) return;
  const uint64_t deadline = main_.uptimeNs() + static_cast<uint64_t>(seconds * 1e9);
  if (!minimumKeepAliveUntilNs_ || *minimumKeepAliveUntilNs_ < deadline) minimumKeepAliveUntilNs_ = deadline;
}

void SoundEffectAudioEngine::stopEngineNow() {
  playbackGeneration_ += 1;
  if (!isEngineRunning_ && !output_->isRunning()) return;
  if (idleShutdownWorkItem_) {
    idleShutdownWorkItem_->cancel();
    idleShutdownWorkItem_.reset();
  }
  cancelPendingTasks();
  output_->stopPlayer(0);
  output_->stopPlayer(1);
  output_->stop();
  playbackFormat_.reset();
  isEngineRunning_ = false;
  engineStartUptimeNs_.reset();
  didPlaySinceLastStart_ = false;
  minimumKeepAliveUntilNs_.reset();
}

void SoundEffectAudioEngine::shutdown() {
  if (idleShutdownWorkItem_) {
    idleShutdownWorkItem_->cancel();
    idleShutdownWorkItem_.reset();
  }
  minimumKeepAliveUntilNs_.reset();
  stopEngineNow();
}

double SoundEffectAudioEngine::remainingStabilizationDelay() const {
  if (!engineStartUptimeNs_) return static_cast<double>(engineStabilizationDelayNs) / 1e9;
  if (didPlaySinceLastStart_) return 0.0;
  const uint64_t now = main_.uptimeNs();
  const uint64_t elapsed = now > *engineStartUptimeNs_ ? now - *engineStartUptimeNs_ : 0;
  if (elapsed >= engineStabilizationDelayNs) return 0.0;
  return static_cast<double>(engineStabilizationDelayNs - elapsed) / 1e9;
}

void SoundEffectAudioEngine::applicationDidBecomeActive() {
  consecutiveStartFailures_ = 0;
  startBackoffUntilNs_.reset();
  didLogSuppressedStartAttempt_ = false;
  refreshOutputFormat();
}

void SoundEffectAudioEngine::systemWakeFromSleep() { applicationDidBecomeActive(); }

void SoundEffectAudioEngine::rebuildAfterConfigurationChange(uint64_t noticeUptimeNs) {
  consecutiveStartFailures_ = 0;
  startBackoffUntilNs_.reset();
  didLogSuppressedStartAttempt_ = false;
  if (engineStartUptimeNs_ && noticeUptimeNs < *engineStartUptimeNs_ && output_->isRunning()) return;
  if (!isEngineRunning_) {
    refreshOutputFormat();
    return;
  }
  playbackGeneration_ += 1;
  cancelPendingTasks();
  output_->stopPlayer(0);
  output_->stopPlayer(1);
  output_->stop();
  isEngineRunning_ = false;
  startEngine();
  if (isEngineRunning_ && output_->isRunning() && onConfigurationRebuilt) onConfigurationRebuilt();
}

}  // namespace zorel
