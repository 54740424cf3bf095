#include "audio/CaptureResampler.h"

#include <cmath>

namespace zorel {

std::unique_ptr<CaptureResampler> CaptureResampler::create(double in, double out) {
  if (!std::isfinite(in) || !std::isfinite(out) || in <= 0 || out <= 0) return nullptr;
  if (std::fabs(in - out) < 0.001) return std::unique_ptr<CaptureResampler>(new CaptureResampler(in, out, nullptr));
  auto converter = platform::StreamingResampler::create(in, out);
  if (!converter) return nullptr;
  return std::unique_ptr<CaptureResampler>(new CaptureResampler(in, out, std::move(converter)));
}

CaptureResampler::CaptureResampler(double in, double out, std::unique_ptr<platform::StreamingResampler> converter)
    : inputSampleRate_(in), outputSampleRate_(out), converter_(std::move(converter)) {}

void CaptureResampler::process(const float* samples, int64_t count, std::vector<float>& output) {
  if (count <= 0 || didFlush_ || !samples) return;
  if (!converter_) {
    output.insert(output.end(), samples, samples + count);
    return;
  }
  converter_->process(samples, count, output);
}

void CaptureResampler::flush(std::vector<float>& output) {
  if (didFlush_) return;
  didFlush_ = true;
  if (converter_) converter_->flush(output);
}

}  // namespace zorel
