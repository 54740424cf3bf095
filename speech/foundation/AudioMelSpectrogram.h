#pragma once
// Log-mel features for the speech models: pre-emphasis, optional centre padding of
// nFFT/2 zeros per side, a Hann window centred in the DFT frame, the power
// spectrum, a Slaney-scale mel filterbank with Slaney area normalisation and
// the natural logarithm with a floor.
//
//   auto mel = AudioMelSpectrogram::standard();          // 16 kHz, 128 bands
//   auto features = mel.computeFlat(samples, 0.0f);       // frame-major
//   // features.values[t * nMels + m], features.frameCount frames
//
// Thread-safety: thread-compatible. The flat computations reuse the
// instance's scratch buffers, so calls on one instance must not overlap;
// `compute` and the static builders touch no shared state.

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace brannowick {

class AudioMelSpectrogram {
public:
    enum class PaddingMode { center, prePadded };
    enum class LogFloorMode { additive, clamped };

    struct FlatResult {
        std::vector<float> values;
        int frameCount = 0;        // F: frames computed from the audio
        int paddedFrameCount = 0;  // P: F rounded up to a multiple of padTo
    };
    struct NestedResult {
        std::vector<std::vector<std::vector<float>>> values;  // [1][nMels][F]
        int frameCount = 0;
    };

    AudioMelSpectrogram(int sampleRate, int nMels, int nFFT, int hopLength, int winLength, int padTo,
                        LogFloorMode logFloorMode, bool windowPeriodic, float preemph, float logFloor);
    ~AudioMelSpectrogram();
    AudioMelSpectrogram(AudioMelSpectrogram&&) noexcept;
    AudioMelSpectrogram& operator=(AudioMelSpectrogram&&) noexcept;

    // 16 kHz, 128 bands, 512-point DFT, hop 160, window 400 (symmetric),
    // pre-emphasis 0.97, floor 2^-24 added before the logarithm.
    static AudioMelSpectrogram standard();

    // audio: mono samples at sampleRate. previousSample: the sample before
    // `audio` in the stream (0 for a fresh stream), for pre-emphasis.
    // expectedFrameCount replaces the computed frame count when given.
    FlatResult computeFlat(std::span<const float> audio, float previousSample,
                           PaddingMode mode = PaddingMode::center,
                           std::optional<int> expectedFrameCount = std::nullopt);
    // Same features in centre mode, band-major: values[m * P + t].
    FlatResult computeFlatMelMajor(std::span<const float> audio, float previousSample);
    // No padding, no pre-emphasis; window at the frame start.
    NestedResult compute(std::span<const float> audio) const;

    static std::vector<float> makeHannWindow(int length, bool periodic);
    static std::vector<std::vector<float>> makeMelFilterbank(int nFFT, int nMels, int sampleRate, float fMin, float fMax);

    int sampleRate() const noexcept { return sampleRate_; }
    int nFFT() const noexcept { return nFFT_; }
    int hopLength() const noexcept { return hopLength_; }
    int winLength() const noexcept { return winLength_; }
    int nMels() const noexcept { return nMels_; }
    int padTo() const noexcept { return padTo_; }
    float fMin() const noexcept { return 0.0f; }
    float fMax() const noexcept { return fMax_; }
    float preemph() const noexcept { return preemph_; }
    float logFloor() const noexcept { return logFloor_; }
    LogFloorMode logFloorMode() const noexcept { return logFloorMode_; }
    bool windowPeriodic() const noexcept { return windowPeriodic_; }
    const std::vector<float>& hannWindow() const noexcept { return hannWindow_; }
    const std::vector<std::vector<float>>& melFilterbank() const noexcept { return melFilterbank_; }

private:
    FlatResult computeFlatImpl(std::span<const float> audio, float previousSample, PaddingMode mode,
                               std::optional<int> expected, bool melMajor);
    // Power spectrum of `frame_` into binPower_ (all zero without a DFT plan).
    void powerSpectrum();
    float logOf(float energy) const;

    int sampleRate_, nFFT_, hopLength_, winLength_, nMels_, padTo_;
    float fMax_, preemph_, logFloor_;
    LogFloorMode logFloorMode_;
    bool windowPeriodic_;
    std::vector<float> hannWindow_;
    std::vector<std::vector<float>> melFilterbank_;
    std::vector<float> melFilterbankFlat_;  // nMels x (nFFT/2 + 1), row-major
    // Each triangle covers a few bins: [begin, end) of its non-zero weights,
    // so band energies skip the zeros (same sums, a fraction of the work).
    std::vector<std::pair<int, int>> bandSpans_;

    struct Plan;  // FFTW plan and its aligned buffers
    std::unique_ptr<Plan> plan_;
    std::vector<float> frame_;      // nFFT
    std::vector<float> binPower_;  // nFFT/2 + 1
};

} // namespace brannowick
