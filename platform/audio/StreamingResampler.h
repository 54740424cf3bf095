#pragma once
// Streaming sample-rate conversion of mono float audio through libsoxr at its
// very-high quality: the filter state carries over from block to block (no
// clicks at block edges) and flush() releases what the filter still holds.
//
//   auto r = StreamingResampler::create(48000, 16000);   // null when impossible
//   r->process(block.data(), block.size(), out);          // appends to out
//   r->flush(out);                                        // end of stream
//
// Thread-compatible: one stream per instance, used from one thread at a time.
#include <cstdint>
#include <memory>
#include <vector>

namespace zorel::platform {

class StreamingResampler {
 public:
  // Null when either rate is not a positive finite number or the converter
  // cannot be made.
  static std::unique_ptr<StreamingResampler> create(double inputRate, double outputRate);
  ~StreamingResampler();

  // Appends the converted frames of `count` input samples to `out`. Does
  // nothing after flush().
  void process(const float* samples, int64_t count, std::vector<float>& out);
  // Appends the frames the filter still holds; later calls do nothing.
  void flush(std::vector<float>& out);

  double inputRate() const { return inputRate_; }
  double outputRate() const { return outputRate_; }
  bool didFlush() const { return didFlush_; }

 private:
  StreamingResampler(double inputRate, double outputRate, void* soxr);
  void run(const float* in, size_t count, std::vector<float>& out, bool last);
  double inputRate_;
  double outputRate_;
  void* soxr_;  // soxr_t
  bool didFlush_ = false;
  std::vector<float> scratch_;
};

}  // namespace zorel::platform
