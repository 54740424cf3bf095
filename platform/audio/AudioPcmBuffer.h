#pragma once
// A block of 32-bit float PCM in non-interleaved layout (one contiguous array
// per channel), the standard in-memory audio format of the audio layer.
//
//   auto buf = AudioPcmBuffer::make({48000.0, 1}, 4800);   // 100 ms, mono
//   buf->setFrameLength(4800);
//   float* ch0 = buf->channelData(0);
//
// Capacity is fixed at creation; the frame length is the number of valid frames
// and never exceeds it. Thread-compatible: share only immutable buffers
// (std::shared_ptr<const AudioPcmBuffer>) across threads.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zorel::platform {

struct AudioFormat {
  double sampleRate = 0.0;     // Hz
  uint32_t channelCount = 0;

  // Finite rate above 0 and at least one channel.
  bool isUsable() const;
  std::string description() const;  // "<n> ch, <rate> Hz, Float32, non-interleaved"
  bool operator==(const AudioFormat&) const = default;
};

class AudioPcmBuffer {
 public:
  // Null when the format is unusable or the capacity is 0 (the buffer cannot be
  // made). Samples start at 0; the frame length starts at 0.
  static std::shared_ptr<AudioPcmBuffer> make(const AudioFormat& format, uint32_t frameCapacity);

  const AudioFormat& format() const { return format_; }
  uint32_t frameCapacity() const { return capacity_; }
  uint32_t frameLength() const { return length_; }
  // Clamped to the capacity.
  void setFrameLength(uint32_t frames);

  float* channelData(uint32_t channel);
  const float* channelData(uint32_t channel) const;

  // frameLength / sampleRate, seconds.
  double duration() const;

  // A deep copy (same capacity, frame length and samples).
  std::shared_ptr<AudioPcmBuffer> clone() const;

 private:
  AudioPcmBuffer(const AudioFormat& format, uint32_t capacity);
  AudioFormat format_;
  uint32_t capacity_ = 0;
  uint32_t length_ = 0;
  std::vector<float> samples_;  // channelCount * capacity, channel-major
};

}  // namespace zorel::platform
