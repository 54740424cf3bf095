#pragma once
// A fixed-size, single-producer single-consumer ring of mono float frames at
// the input device's rate. The render thread writes each buffer it receives
// (any channel count, interleaved or not) and the ring folds the channels to
// mono, weighting each channel by its recent power so a dead channel of a
// multi-channel interface neither halves nor dilutes the voice. The capture
// processing queue reads every 10 ms.
//
// Threading: write() runs on the real-time render thread only: no lock, no
// allocation, no logging. read() runs on the consumer's queue only. The
// counters are the only shared state (release stores, acquire loads).
// stopAccepting() may be called from any thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace zorel {

// The buffers one render call delivers: `bufferCount` pointers to float data
// (one per channel when not interleaved, one holding all channels when
// interleaved). A pointer may be null.
struct CaptureBufferList {
  const float* const* buffers = nullptr;
  uint32_t bufferCount = 0;
};

// The render call's time stamp: host time in host-clock ticks (nanoseconds
// here) when hostTimeValid.
struct CaptureTimeStamp {
  uint64_t hostTime = 0;
  bool hostTimeValid = false;
};

class CaptureSampleRing {
 public:
  // capacity: frames (raised to 1); maxChannels: channel slots (raised to 1);
  // sampleRate: Hz, the rate of the frames.
  CaptureSampleRing(int64_t capacity, int64_t maxChannels, double sampleRate);

  // Producer side (render thread).
  void write(const CaptureBufferList& bufferList, int64_t frameCount, int64_t channelCount, bool isInterleaved,
             const CaptureTimeStamp* timeStamp);

  // Consumer side: empties `scratch`, appends every unread frame in order and
  // returns their number. Reuses the scratch's storage.
  int64_t read(std::vector<float>& scratch);

  // Refuses further writes and waits for a write in progress, up to the
  // time-out. True when the producer is idle.
  bool stopAccepting(uint64_t timeoutNanoseconds);

  int64_t capacity() const { return capacity_; }
  int64_t written() const { return written_.load(std::memory_order_acquire); }
  int64_t dropped() const { return dropped_.load(std::memory_order_acquire); }
  uint64_t lastSampleHostTime() const { return lastSampleHostTime_.load(std::memory_order_acquire); }
  double hostTicksPerFrame() const { return hostTicksPerFrame_; }
  double secondsPerHostTick() const { return secondsPerHostTick_; }

 private:
  const int64_t capacity_;
  std::unique_ptr<float[]> storage_;
  std::atomic<int64_t> written_{0};
  std::atomic<int64_t> read_{0};
  std::atomic<int64_t> dropped_{0};
  std::atomic<bool> accepting_{true};
  std::atomic<bool> producerActive_{false};
  std::atomic<uint64_t> lastSampleHostTime_{0};
  double hostTicksPerFrame_ = 0;
  double secondsPerHostTick_ = 0;
  // Producer-only tables, preallocated for maxChannels.
  const int64_t maxChannels_;
  std::unique_ptr<float[]> channelPower_;
  std::unique_ptr<bool[]> channelActive_;
  std::unique_ptr<float[]> channelWeight_;
  std::unique_ptr<float[]> channelTargetWeight_;
  std::unique_ptr<const float*[]> channelData_;
  bool hasChannelPower_ = false;
  static constexpr float powerSmoothing_ = 0.2f;
};

// RMS level of a block in dB; minus infinity for an empty or silent block. A
// null pointer counts as silence.
float rmsDecibels(const float* samples, int64_t count);

}  // namespace zorel
