#pragma once
// Converts the mono frames drained from the capture ring at the device's rate
// to the recognizers' rate, block by block, keeping the filter state across
// blocks; flush() releases the filter's tail at the end of a segment. Rates
// that differ by under 0.001 Hz pass through unchanged.
//
// Thread-compatible: used only on the capture processing queue.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/StreamingResampler.h"

namespace zorel {

class CaptureResampler {
 public:
  // Null when either rate is not a positive finite number or no converter can be made.
  static std::unique_ptr<CaptureResampler> create(double inputSampleRate, double outputSampleRate);

  void process(const float* samples, int64_t count, std::vector<float>& output);
  void flush(std::vector<float>& output);

  double inputSampleRate() const { return inputSampleRate_; }
  double outputSampleRate() const { return outputSampleRate_; }
  bool isPassThrough() const { return converter_ == nullptr; }

 private:
  CaptureResampler(double in, double out, std::unique_ptr<platform::StreamingResampler> converter);
  double inputSampleRate_;
  double outputSampleRate_;
  std::unique_ptr<platform::StreamingResampler> converter_;
  bool didFlush_ = false;
};

}  // namespace zorel
