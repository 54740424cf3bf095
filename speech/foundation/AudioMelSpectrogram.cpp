#include "speech/foundation/AudioMelSpectrogram.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace brannowick {

namespace {

// FFTW's planner is not thread-safe; executing a made plan is.
std::mutex& plannerMutex() {
    static std::mutex m;
    return m;
}

} // namespace

struct AudioMelSpectrogram::Plan {
    int n = 0;
    float* in = nullptr;
    fftwf_complex* out = nullptr;
    fftwf_plan plan = nullptr;

    explicit Plan(int size) : n(size) {
        std::lock_guard lock(plannerMutex());
        in = fftwf_alloc_real(size);
        out = fftwf_alloc_complex(size / 2 + 1);
        if (in && out) plan = fftwf_plan_dft_r2c_1d(size, in, out, FFTW_ESTIMATE);
    }
    ~Plan() {
        std::lock_guard lock(plannerMutex());
        if (plan) fftwf_destroy_plan(plan);
        fftwf_free(in);
        fftwf_free(out);
    }
};

AudioMelSpectrogram::AudioMelSpectrogram(int sampleRate, int nMels, int nFFT, int hopLength, int winLength, int padTo,
                                         LogFloorMode logFloorMode, bool windowPeriodic, float preemph, float logFloor)
    : sampleRate_(sampleRate), nFFT_(std::max(nFFT, 0)), hopLength_(hopLength), winLength_(winLength),
      nMels_(std::max(nMels, 0)), padTo_(std::max(padTo, 1)), fMax_(static_cast<float>(sampleRate) / 2.0f),
      preemph_(preemph), logFloor_(logFloor), logFloorMode_(logFloorMode), windowPeriodic_(windowPeriodic) {
    // A window longer than the DFT, or a hop that does not move forward,
    // cannot be framed: clamp them (window = DFT length, hop = 1) so no
    // frame is read past its end and no loop stands still.
    if (winLength_ > nFFT_ || winLength_ < 0) winLength_ = nFFT_;
    if (hopLength_ < 1) hopLength_ = 1;
    hannWindow_ = makeHannWindow(winLength_, windowPeriodic_);
    melFilterbank_ = makeMelFilterbank(nFFT_, nMels_, sampleRate_, 0.0f, fMax_);
    const int bins = nFFT_ / 2 + 1;
    melFilterbankFlat_.reserve(std::size_t(nMels_) * bins);
    for (const auto& row : melFilterbank_) {
        melFilterbankFlat_.insert(melFilterbankFlat_.end(), row.begin(), row.end());
        int begin = 0, end = 0;
        for (int k = 0; k < bins; ++k)
            if (row[k] != 0.0f) {
                if (end == 0) begin = k;
                end = k + 1;
            }
        bandSpans_.emplace_back(begin, end);
    }
    if (nFFT_ > 0) {
        plan_ = std::make_unique<Plan>(nFFT_);
        if (!plan_->plan) plan_.reset();
    }
    frame_.assign(nFFT_, 0.0f);
    binPower_.assign(bins, 0.0f);
}

AudioMelSpectrogram::~AudioMelSpectrogram() = default;
AudioMelSpectrogram::AudioMelSpectrogram(AudioMelSpectrogram&&) noexcept = default;
AudioMelSpectrogram& AudioMelSpectrogram::operator=(AudioMelSpectrogram&&) noexcept = default;

AudioMelSpectrogram AudioMelSpectrogram::standard() {
    return AudioMelSpectrogram(16000, 128, 512, 160, 400, 1, LogFloorMode::additive, false, 0.97f, std::ldexp(1.0f, -24));
}

std::vector<float> AudioMelSpectrogram::makeHannWindow(int length, bool periodic) {
    if (length <= 0) return {};
    // A symmetric window of one sample would divide by zero; it is the
    // single value 1 (the window's peak).
    if (length == 1 && !periodic) return {1.0f};
    const float d = periodic ? static_cast<float>(length) : static_cast<float>(length - 1);
    std::vector<float> w(length);
    for (int n = 0; n < length; ++n) w[n] = (1.0f - std::cos(static_cast<float>(n) * 6.283185f / d)) * 0.5f;
    return w;
}

std::vector<std::vector<float>> AudioMelSpectrogram::makeMelFilterbank(int nFFT, int nMels, int sampleRate, float fMin,
                                                                       float fMax) {
    auto toMel = [](float f) { return f < 1000.0f ? f / 66.666664f : 15.000001f + std::log(f / 1000.0f) / 0.068751775f; };
    auto toHz = [](float m) { return m < 15.000001f ? m * 66.666664f : 1000.0f * std::exp((m - 15.000001f) * 0.068751775f); };
    const float melLow = toMel(fMin);
    const float melHigh = toMel(fMax);
    std::vector<float> points(std::max(nMels, 0) + 2);
    for (int i = 0; i < static_cast<int>(points.size()); ++i)
        points[i] = toHz(melLow + ((melHigh - melLow) * static_cast<float>(i)) / static_cast<float>(nMels + 1));
    const int bins = std::max(nFFT, 0) / 2 + 1;
    std::vector<float> binHz(bins);
    for (int k = 0; k < bins; ++k) binHz[k] = (static_cast<float>(sampleRate) * static_cast<float>(k)) / static_cast<float>(nFFT);
    std::vector<std::vector<float>> bank(std::max(nMels, 0), std::vector<float>(bins, 0.0f));
    for (int m = 0; m < nMels; ++m) {
        const float lo = points[m], c = points[m + 1], hi = points[m + 2];
        const float e = 2.0f / (hi - lo);
        for (int k = 0; k < bins; ++k) {
            const float b = binHz[k];
            if (lo <= b && b < c) bank[m][k] = e * (b - lo) / (c - lo);
            else if (c <= b && b <= hi) bank[m][k] = e * (hi - b) / (hi - c);
        }
    }
    return bank;
}

float AudioMelSpectrogram::logOf(float energy) const {
    switch (logFloorMode_) {
    case LogFloorMode::additive: return std::log(energy + logFloor_);
    case LogFloorMode::clamped: return energy <= logFloor_ ? std::log(logFloor_) : std::log(energy);
    }
    return 0.0f;
}

void AudioMelSpectrogram::powerSpectrum() {
    if (!plan_) {
        std::fill(binPower_.begin(), binPower_.end(), 0.0f);
        return;
    }
    std::copy(frame_.begin(), frame_.end(), plan_->in);
    fftwf_execute(plan_->plan);
    for (std::size_t k = 0; k < binPower_.size(); ++k) {
        const float re = plan_->out[k][0], im = plan_->out[k][1];
        binPower_[k] = re * re + im * im;
    }
}

AudioMelSpectrogram::FlatResult AudioMelSpectrogram::computeFlat(std::span<const float> audio, float previousSample,
                                                                 PaddingMode mode, std::optional<int> expectedFrameCount) {
    return computeFlatImpl(audio, previousSample, mode, expectedFrameCount, false);
}

AudioMelSpectrogram::FlatResult AudioMelSpectrogram::computeFlatMelMajor(std::span<const float> audio, float previousSample) {
    return computeFlatImpl(audio, previousSample, PaddingMode::center, std::nullopt, true);
}

AudioMelSpectrogram::FlatResult AudioMelSpectrogram::computeFlatImpl(std::span<const float> audio, float previousSample,
                                                                     PaddingMode mode, std::optional<int> expected,
                                                                     bool melMajor) {
    const int64_t n = static_cast<int64_t>(audio.size());
    int64_t frames = 0;
    switch (mode) {
    case PaddingMode::center: frames = (n + 2 * (nFFT_ / 2) - winLength_) / hopLength_ + 1; break;
    case PaddingMode::prePadded: frames = std::max<int64_t>(0, (n - nFFT_) / hopLength_ + 1); break;
    }
    if (expected) frames = *expected;
    if (frames < 1 || n == 0) return {std::vector<float>(nMels_, 0.0f), 0, 1};
    const int F = static_cast<int>(frames);
    const int P = padTo_ * static_cast<int>((frames + padTo_ - 1) / padTo_);

    const int64_t pad = mode == PaddingMode::center ? nFFT_ / 2 : 0;
    std::vector<float> y(static_cast<std::size_t>(n + 2 * pad), 0.0f);
    float* body = y.data() + pad;
    if (preemph_ == 0.0f) {
        std::copy(audio.begin(), audio.end(), body);
    } else {
        body[0] = audio[0] - preemph_ * previousSample;
        const float minus = -preemph_;
        for (int64_t i = 1; i < n; ++i) body[i] = audio[i] + minus * audio[i - 1];
    }

    FlatResult result{std::vector<float>(std::size_t(nMels_) * P, 0.0f), F, P};
    const int w0 = (nFFT_ - winLength_) / 2;
    const int bins = nFFT_ / 2 + 1;
    const int64_t ylen = static_cast<int64_t>(y.size());
    for (int t = 0; t < F; ++t) {
        std::fill(frame_.begin(), frame_.end(), 0.0f);
        const int64_t s = int64_t(t) * hopLength_ + w0;
        const int64_t g = std::min<int64_t>(ylen - s, winLength_);
        for (int64_t k = 0; k < g; ++k) frame_[w0 + k] = y[s + k] * hannWindow_[k];
        powerSpectrum();
        for (int m = 0; m < nMels_; ++m) {
            const float* w = melFilterbankFlat_.data() + std::size_t(m) * bins;
            float e = 0.0f;
            for (int k = bandSpans_[m].first; k < bandSpans_[m].second; ++k) e += w[k] * binPower_[k];
            const float v = logOf(e);
            if (melMajor) result.values[std::size_t(m) * P + t] = v;
            else result.values[std::size_t(t) * nMels_ + m] = v;
        }
    }
    return result;
}

AudioMelSpectrogram::NestedResult AudioMelSpectrogram::compute(std::span<const float> audio) const {
    const int64_t n = static_cast<int64_t>(audio.size());
    const int64_t frames = (n - winLength_) / hopLength_ + 1;
    if (frames <= 0 || n == 0) return {{}, 0};
    const int F = static_cast<int>(frames);
    const int bins = nFFT_ / 2 + 1;
    std::unique_ptr<Plan> plan = nFFT_ > 0 ? std::make_unique<Plan>(nFFT_) : nullptr;
    std::vector<std::vector<float>> perFrame(F, std::vector<float>(nMels_, 0.0f));
    std::vector<float> frame(nFFT_), power(bins);
    for (int t = 0; t < F; ++t) {
        std::fill(frame.begin(), frame.end(), 0.0f);
        for (int j = 0; j < winLength_ && int64_t(t) * hopLength_ + j < n; ++j)
            frame[j] = audio[std::size_t(t) * hopLength_ + j] * hannWindow_[j];
        std::fill(power.begin(), power.end(), 0.0f);
        if (plan && plan->plan) {
            std::copy(frame.begin(), frame.end(), plan->in);
            fftwf_execute(plan->plan);
            for (int k = 0; k < bins; ++k) power[k] = plan->out[k][0] * plan->out[k][0] + plan->out[k][1] * plan->out[k][1];
        }
        for (int m = 0; m < nMels_; ++m) {
            const auto& row = melFilterbank_[m];
            float e = 0.0f;
            for (std::size_t k = 0; k < std::min(row.size(), power.size()); ++k) e += row[k] * power[k];
            perFrame[t][m] = logOf(e);
        }
    }
    NestedResult result;
    result.frameCount = F;
    result.values.assign(1, std::vector<std::vector<float>>(nMels_, std::vector<float>(F)));
    for (int t = 0; t < F; ++t)
        for (int m = 0; m < nMels_; ++m) result.values[0][m][t] = perFrame[t][m];
    return result;
}

} // namespace brannowick
