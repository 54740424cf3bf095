#include "speech/foundation/platform/Resampler.h"

#include <soxr.h>

#include <cmath>
#include <string>

namespace brannowick {

void Resampler::Deleter::operator()(soxr* s) const noexcept { soxr_delete(s); }

Resampler::Resampler(double inputRate, double outputRate) : ratio_(outputRate / inputRate) {
    if (!(inputRate > 0) || !(outputRate > 0) || !std::isfinite(inputRate) || !std::isfinite(outputRate))
        throw ResamplerError("Invalid sample rates for resampling");
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
    soxr_.reset(soxr_create(inputRate, outputRate, 1, &error, &io, &quality, nullptr));
    if (error || !soxr_) throw ResamplerError(std::string("Resampler creation failed: ") + (error ? error : "unknown"));
}

Resampler::~Resampler() = default;

void Resampler::run(const float* input, std::size_t count, std::vector<float>& output) {
    // Output room per call: the ratio's share of the input plus the filter
    // delay soxr may release at once.
    const std::size_t room = static_cast<std::size_t>(std::ceil(double(count) * ratio_)) + 4096;
    std::size_t consumed = 0;
    for (;;) {
        const std::size_t start = output.size();
        output.resize(start + room);
        std::size_t inDone = 0, outDone = 0;
        soxr_error_t error = soxr_process(soxr_.get(), input ? input + consumed : nullptr, input ? count - consumed : 0,
                                          &inDone, output.data() + start, room, &outDone);
        output.resize(start + outDone);
        if (error) throw ResamplerError(std::string("Resampling failed: ") + error);
        consumed += inDone;
        if (input ? (consumed >= count && outDone < room) : outDone == 0) break;
    }
}

void Resampler::process(std::span<const float> input, std::vector<float>& output) {
    if (!input.empty()) run(input.data(), input.size(), output);
}

void Resampler::flush(std::vector<float>& output) { run(nullptr, 0, output); }

} // namespace brannowick
