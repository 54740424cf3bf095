#include "speech/foundation/AudioMelSpectrogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

using namespace brannowick;
using Mode = AudioMelSpectrogram::PaddingMode;
using Floor = AudioMelSpectrogram::LogFloorMode;

namespace {

AudioMelSpectrogram lseend() {
    return AudioMelSpectrogram(8000, 23, 256, 80, 200, 1, Floor::clamped, true, 0.0f, 1e-10f);
}

// Straight from the definition, in double precision with a naive DFT: the
// reference the optimised path must agree with.
std::vector<float> referenceFlat(const AudioMelSpectrogram& mel, const std::vector<float>& x, float prev, Mode mode, int frames) {
    const int nFFT = mel.nFFT(), hop = mel.hopLength(), win = mel.winLength(), nMels = mel.nMels();
    const int pad = mode == Mode::center ? nFFT / 2 : 0;
    std::vector<double> y(x.size() + 2 * pad, 0.0);
    for (std::size_t i = 0; i < x.size(); ++i)
        y[pad + i] = double(x[i]) - double(mel.preemph()) * (i == 0 ? double(prev) : double(x[i - 1]));
    const int w0 = (nFFT - win) / 2;
    std::vector<float> out(std::size_t(frames) * nMels);
    for (int t = 0; t < frames; ++t) {
        std::vector<double> frame(nFFT, 0.0);
        for (int j = 0; j < win; ++j) {
            const long s = long(t) * hop + w0 + j;
            if (s < long(y.size())) frame[w0 + j] = y[s] * mel.hannWindow()[j];
        }
        std::vector<double> power(nFFT / 2 + 1);
        for (int k = 0; k <= nFFT / 2; ++k) {
            std::complex<double> acc = 0;
            for (int i = 0; i < nFFT; ++i) acc += frame[i] * std::polar(1.0, -2 * M_PI * k * i / nFFT);
            power[k] = std::norm(acc);
        }
        for (int m = 0; m < nMels; ++m) {
            double e = 0;
            for (int k = 0; k <= nFFT / 2; ++k) e += mel.melFilterbank()[m][k] * power[k];
            out[std::size_t(t) * nMels + m] = mel.logFloorMode() == Floor::additive
                                                  ? float(std::log(e + mel.logFloor()))
                                                  : float(std::log(std::max<double>(e, mel.logFloor())));
        }
    }
    return out;
}

} // namespace

TEST(AudioMelSpectrogram, FrameCountsAndEmptyResults) {
    auto mel = AudioMelSpectrogram::standard();
    struct Case { std::size_t samples; Mode mode; std::optional<int> expected; int frames, padded; };
    const Case cases[] = {
        {16000, Mode::center, {}, 101, 101},
        {1, Mode::center, {}, 1, 1},
        {400, Mode::prePadded, {}, 1, 1},
        {300, Mode::prePadded, {}, 0, 1},
        {0, Mode::center, 5, 0, 1},
        {16000, Mode::prePadded, 120, 120, 120},
    };
    for (const auto& c : cases) {
        std::vector<float> audio(c.samples, 0.1f);
        auto r = mel.computeFlat(audio, 0.0f, c.mode, c.expected);
        EXPECT_EQ(r.frameCount, c.frames) << c.samples;
        EXPECT_EQ(r.paddedFrameCount, c.padded) << c.samples;
        if (c.frames == 0) EXPECT_EQ(r.values, std::vector<float>(128, 0.0f));
        else EXPECT_EQ(r.values.size(), std::size_t(c.padded) * 128);
    }
}

TEST(AudioMelSpectrogram, PaddedFramesAreZeroAndSilenceIsTheLogFloor) {
    AudioMelSpectrogram mel(16000, 128, 512, 160, 400, 16, Floor::additive, false, 0.97f, std::ldexp(1.0f, -24));
    std::vector<float> silence(16000, 0.0f);
    auto r = mel.computeFlatMelMajor(silence, 0.0f);
    ASSERT_EQ(r.frameCount, 101);
    ASSERT_EQ(r.paddedFrameCount, 112);
    for (int m = 0; m < 128; ++m) {
        EXPECT_NEAR(r.values[std::size_t(m) * 112 + 50], -16.635532f, 1e-5f);
        for (int t = 101; t < 112; ++t) EXPECT_EQ(r.values[std::size_t(m) * 112 + t], 0.0f);
    }
    auto ls = lseend();
    std::vector<float> quiet(1000, 0.0f);
    auto q = ls.computeFlat(quiet, 0.0f, Mode::prePadded);
    ASSERT_GT(q.frameCount, 0);
    EXPECT_NEAR(q.values[0], -23.02585f, 1e-4f);
    // An expected count past the audio: the extra frames hold the floor, not 0.
    auto longer = ls.computeFlat(quiet, 0.0f, Mode::prePadded, q.frameCount + 4);
    EXPECT_NEAR(longer.values.back(), -23.02585f, 1e-4f);
}

TEST(AudioMelSpectrogram, WindowConstants) {
    auto sym = AudioMelSpectrogram::makeHannWindow(400, false);
    EXPECT_EQ(sym[0], 0.0f);
    EXPECT_NEAR(sym[399], 0.0f, 1e-7f);
    EXPECT_NEAR(sym[199], 0.9999845f, 1e-7f);
    EXPECT_NEAR(sym[200], 0.9999845f, 1e-7f);
    auto per = AudioMelSpectrogram::makeHannWindow(400, true);
    EXPECT_EQ(per[0], 0.0f);
    EXPECT_NEAR(per[200], 1.0f, 1e-7f);
    EXPECT_NEAR(per[399], 0.0000617f, 1e-7f);
    EXPECT_TRUE(AudioMelSpectrogram::makeHannWindow(0, true).empty());
}

TEST(AudioMelSpectrogram, FilterbankIsSlaneyAreaNormalised) {
    auto bank = AudioMelSpectrogram::makeMelFilterbank(512, 128, 16000, 0, 8000);
    ASSERT_EQ(bank.size(), 128u);
    ASSERT_EQ(bank[0].size(), 257u);
    // Each triangle integrates (over hertz) to about 1: area normalisation.
    const double binHz = 16000.0 / 512;
    for (int m : {20, 64, 127}) {
        double area = 0;
        for (float w : bank[m]) area += w * binHz;
        EXPECT_NEAR(area, 1.0, 0.15) << m;
    }
    // Below 1 kHz the scale is linear: band centres are evenly spaced.
    auto peak = [&](int m) { return std::max_element(bank[m].begin(), bank[m].end()) - bank[m].begin(); };
    EXPECT_LT(peak(2), peak(10));
    for (float w : bank[0]) EXPECT_GE(w, 0.0f);
}

TEST(AudioMelSpectrogram, OptimisedPathMatchesTheReference) {
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(0.0f, 0.1f);
    struct Case { AudioMelSpectrogram mel; std::size_t samples; Mode mode; float prev; };
    std::vector<Case> cases;
    cases.push_back({AudioMelSpectrogram::standard(), 4000, Mode::center, 0.0f});
    cases.push_back({AudioMelSpectrogram::standard(), 8123, Mode::prePadded, 0.3f});
    cases.push_back({lseend(), 5000, Mode::prePadded, 0.0f});
    for (auto& c : cases) {
        std::vector<float> x(c.samples);
        for (std::size_t i = 0; i < x.size(); ++i) x[i] = 0.3f * std::sin(0.05f * float(i)) + noise(rng);
        auto r = c.mel.computeFlat(x, c.prev, c.mode);
        auto ref = referenceFlat(c.mel, x, c.prev, c.mode, r.frameCount);
        ASSERT_EQ(r.values.size(), ref.size());
        for (std::size_t i = 0; i < ref.size(); ++i) ASSERT_NEAR(r.values[i], ref[i], 2e-3f) << i;
    }
}

TEST(AudioMelSpectrogram, MelMajorIsTheTransposeAndChunksReuseScratch) {
    auto mel = AudioMelSpectrogram::standard();
    std::vector<float> x(3200);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::sin(0.01f * float(i));
    auto a = mel.computeFlat(x, 0.0f);
    auto b = mel.computeFlatMelMajor(x, 0.0f);
    auto again = mel.computeFlat(x, 0.0f);
    EXPECT_EQ(a.values, again.values);
    ASSERT_EQ(a.frameCount, b.frameCount);
    for (int t = 0; t < a.frameCount; ++t)
        for (int m = 0; m < 128; ++m) ASSERT_EQ(a.values[std::size_t(t) * 128 + m], b.values[std::size_t(m) * b.paddedFrameCount + t]);
}

TEST(AudioMelSpectrogram, NestedFeaturesUseTheWindowAtTheFrameStart) {
    AudioMelSpectrogram mel(16000, 8, 512, 160, 400, 1, Floor::additive, false, 0.97f, 1e-6f);
    std::vector<float> x(720, 0.0f);
    x[600] = 1.0f;  // inside frame 2's window (320..719) only
    auto r = mel.compute(x);
    ASSERT_EQ(r.frameCount, 3);
    ASSERT_EQ(r.values.size(), 1u);
    ASSERT_EQ(r.values[0].size(), 8u);
    EXPECT_NEAR(r.values[0][3][0], std::log(1e-6f), 1e-4f);
    EXPECT_NEAR(r.values[0][3][1], std::log(1e-6f), 1e-4f);
    EXPECT_GT(r.values[0][3][2], std::log(1e-6f) + 1.0f);
    // Integer division truncates toward zero: 300 samples still give one frame.
    EXPECT_EQ(mel.compute(std::vector<float>(300, 1.0f)).frameCount, 1);
    EXPECT_EQ(mel.compute(std::vector<float>(200, 1.0f)).frameCount, 0);
}

TEST(AudioMelSpectrogram, ConfigurationsOutsideTheModelAreClamped) {
    AudioMelSpectrogram wide(16000, 16, 256, 0, 600, 0, Floor::additive, false, 0.0f, 1e-6f);
    EXPECT_EQ(wide.winLength(), 256);
    EXPECT_EQ(wide.hopLength(), 1);
    EXPECT_EQ(wide.padTo(), 1);
    std::vector<float> x(300, 0.5f);
    auto r = wide.computeFlat(x, 0.0f, Mode::center);
    EXPECT_EQ(r.frameCount, 301);  // (300 + 256 - 256) / 1 + 1
    EXPECT_EQ(r.values.size(), 301u * 16);
}
