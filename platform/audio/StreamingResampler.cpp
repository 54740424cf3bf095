#include "platform/audio/StreamingResampler.h"

#include <soxr.h>

#include <cmath>

namespace zorel::platform {

std::unique_ptr<StreamingResampler> StreamingResampler::create(double inputRate, double outputRate) {
  if (!std::isfinite(inputRate) || !std::isfinite(outputRate) || inputRate <= 0 || outputRate <= 0) return nullptr;
  soxr_error_t error = nullptr;
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
  soxr_t s = soxr_create(inputRate, outputRate, 1, &error, &io, &quality, nullptr);
  if (error || !s) {
    if (s) soxr_delete(s);
    return nullptr;
  }
  return std::unique_ptr<StreamingResampler>(new StreamingResampler(inputRate, outputRate, s));
}

StreamingResampler::StreamingResampler(double inputRate, double outputRate, void* soxr)
    : inputRate_(inputRate), outputRate_(outputRate), soxr_(soxr) {}

StreamingResampler::~StreamingResampler() { soxr_delete(static_cast<soxr_t>(soxr_)); }

void StreamingResampler::run(const float* in, size_t count, std::vector<float>& out, bool last) {
  auto* s = static_cast<soxr_t>(soxr_);
  const size_t capacity =
      static_cast<size_t>(std::ceil(outputRate_ / inputRate_ * static_cast<double>(count))) + 256;
  if (scratch_.size() < capacity) scratch_.resize(std::max<size_t>(capacity, 512));
  size_t remaining = count;
  const float* cursor = in;
  // Bounded: each pass either consumes input or drains output.
  for (int pass = 0; pass < 64; ++pass) {
    size_t consumed = 0;
    size_t produced = 0;
    soxr_error_t error = soxr_process(s, last && remaining == 0 ? nullptr : cursor, remaining, &consumed,
                                      scratch_.data(), scratch_.size(), &produced);
    if (error) return;
    out.insert(out.end(), scratch_.begin(), scratch_.begin() + static_cast<std::ptrdiff_t>(produced));
    cursor += consumed;
    remaining -= consumed;
    if (remaining == 0 && !last) return;
    if (last && remaining == 0 && produced == 0) return;
    if (!last && consumed == 0 && produced == 0) return;
  }
}

void StreamingResampler::process(const float* samples, int64_t count, std::vector<float>& out) {
  if (count <= 0 || didFlush_ || !samples) return;
  run(samples, static_cast<size_t>(count), out, false);
}

void StreamingResampler::flush(std::vector<float>& out) {
  if (didFlush_) return;
  didFlush_ = true;
  run(nullptr, 0, out, true);
}

}  // namespace zorel::platform
