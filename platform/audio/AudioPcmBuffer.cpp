#include "platform/audio/AudioPcmBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zorel::platform {

bool AudioFormat::isUsable() const {
  return std::isfinite(sampleRate) && sampleRate > 0.0 && channelCount > 0;
}

std::string AudioFormat::description() const {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%u ch, %g Hz, Float32, non-interleaved", channelCount, sampleRate);
  return buf;
}

AudioPcmBuffer::AudioPcmBuffer(const AudioFormat& format, uint32_t capacity)
    : format_(format), capacity_(capacity),
      samples_(static_cast<size_t>(format.channelCount) * capacity, 0.0f) {}

std::shared_ptr<AudioPcmBuffer> AudioPcmBuffer::make(const AudioFormat& format, uint32_t frameCapacity) {
  if (!format.isUsable() || frameCapacity == 0) return nullptr;
  return std::shared_ptr<AudioPcmBuffer>(new AudioPcmBuffer(format, frameCapacity));
}

void AudioPcmBuffer::setFrameLength(uint32_t frames) { length_ = std::min(frames, capacity_); }

float* AudioPcmBuffer::channelData(uint32_t channel) {
  if (channel >= format_.channelCount) return nullptr;
  return samples_.data() + static_cast<size_t>(channel) * capacity_;
}

const float* AudioPcmBuffer::channelData(uint32_t channel) const {
  if (channel >= format_.channelCount) return nullptr;
  return samples_.data() + static_cast<size_t>(channel) * capacity_;
}

double AudioPcmBuffer::duration() const {
  return format_.sampleRate > 0 ? static_cast<double>(length_) / format_.sampleRate : 0.0;
}

std::shared_ptr<AudioPcmBuffer> AudioPcmBuffer::clone() const {
  auto copy = std::shared_ptr<AudioPcmBuffer>(new AudioPcmBuffer(format_, capacity_));
  copy->samples_ = samples_;
  copy->length_ = length_;
  return copy;
}

}  // namespace zorel::platform
