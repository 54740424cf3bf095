#pragma once
// Streaming sample-rate conversion of mono Float32 audio with libsoxr at its
// very high quality. Feed blocks with process(), then flush() once to get the
// filter's tail; the output length is the input length times the rate ratio.
//
// Thread-safety: thread-compatible; one stream per instance.

#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

struct soxr;

namespace brannowick {

class ResamplerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Resampler {
public:
    // Rates in Hz; throws ResamplerError when soxr refuses them.
    Resampler(double inputRate, double outputRate);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Appends the output produced so far for `input` to `output`.
    void process(std::span<const float> input, std::vector<float>& output);
    // Ends the stream, appending the remaining output.
    void flush(std::vector<float>& output);

private:
    void run(const float* input, std::size_t count, std::vector<float>& output);
    struct Deleter { void operator()(soxr* s) const noexcept; };
    std::unique_ptr<soxr, Deleter> soxr_;
    double ratio_;
};

} // namespace brannowick
