// The shared log-mel routine against the edge cases the Nemotron3 front end
// relies on (16 kHz, nFFT 512, window 400, hop 160, 128 bands).
#include "speech/foundation/AudioMelSpectrogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace brannowick;

namespace {
AudioMelSpectrogram nemotronMel(float preemph = 0.0f, int padTo = 1,
                                AudioMelSpectrogram::LogFloorMode mode = AudioMelSpectrogram::LogFloorMode::additive) {
    return AudioMelSpectrogram(16000, 128, 512, 160, 400, padTo, mode, false, preemph, std::ldexp(1.0f, -24));
}
std::vector<float> noise(std::size_t n, unsigned seed = 5) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    std::vector<float> v(n);
    for (auto& x : v) x = d(rng);
    return v;
}
using Mode = AudioMelSpectrogram::PaddingMode;
} // namespace

TEST(NemotronMelSpectrogram, FrameCounts) {
    auto mel = nemotronMel();
    for (auto [samples, frames] : {std::pair{47, 1}, {48, 2}, {16000, 101}}) {
        const auto r = mel.computeFlat(noise(static_cast<std::size_t>(samples)), 0.0f, Mode::center);
        EXPECT_EQ(r.frameCount, frames) << samples;
        EXPECT_EQ(r.values.size(), static_cast<std::size_t>(frames) * 128) << samples;
    }
    for (const auto& r : {mel.computeFlat({}, 0.0f, Mode::center), mel.computeFlat(noise(1000), 0.0f, Mode::center, 0),
                          mel.computeFlat(noise(300), 0.0f, Mode::prePadded)}) {
        EXPECT_EQ(r.frameCount, 0);
        EXPECT_EQ(r.paddedFrameCount, 1);
        EXPECT_EQ(r.values, std::vector<float>(128, 0.0f));
    }
}

TEST(NemotronMelSpectrogram, FramesBeyondTheBufferHoldTheFloor) {
    for (auto mode : {AudioMelSpectrogram::LogFloorMode::additive, AudioMelSpectrogram::LogFloorMode::clamped}) {
        auto mel = nemotronMel(0.0f, 1, mode);
        const auto r = mel.computeFlat(noise(300), 0.0f, Mode::prePadded, 4);
        ASSERT_EQ(r.frameCount, 4);
        // Frame 3 starts at 56 + 480: wholly past the 300 samples.
        for (int m = 0; m < 128; ++m) EXPECT_FLOAT_EQ(r.values[static_cast<std::size_t>(3 * 128 + m)], std::log(std::ldexp(1.0f, -24)));
    }
}

TEST(NemotronMelSpectrogram, PaddingToAMultipleLeavesZeros) {
    auto mel = nemotronMel(0.0f, 4);
    const auto r = mel.computeFlat(noise(800), 0.0f, Mode::center);  // 6 frames
    EXPECT_EQ(r.frameCount, 6);
    EXPECT_EQ(r.paddedFrameCount, 8);
    for (std::size_t i = 6 * 128; i < 8 * 128; ++i) EXPECT_EQ(r.values[i], 0.0f);
    auto five = nemotronMel(0.0f, 4).computeFlat(noise(800), 0.0f, Mode::center, 5);
    EXPECT_EQ(five.paddedFrameCount, 8);
}

TEST(NemotronMelSpectrogram, PreEmphasisUsesThePreviousSample) {
    const auto x = noise(2000);
    const float previous = 0.3f;
    std::vector<float> emphasised(x.size());
    emphasised[0] = x[0] - 0.97f * previous;
    for (std::size_t i = 1; i < x.size(); ++i) emphasised[i] = x[i] - 0.97f * x[i - 1];
    auto withPreemph = nemotronMel(0.97f);
    auto plain = nemotronMel(0.0f);
    const auto a = withPreemph.computeFlat(x, previous, Mode::center);
    const auto b = plain.computeFlat(emphasised, 0.0f, Mode::center);
    ASSERT_EQ(a.values.size(), b.values.size());
    for (std::size_t i = 0; i < a.values.size(); ++i) EXPECT_NEAR(a.values[i], b.values[i], 1e-3) << i;
    // A view of a longer buffer gives the same as a copy of the range.
    const std::vector<float> longer = noise(5000, 9);
    const std::vector<float> copy(longer.begin() + 1000, longer.begin() + 3000);
    EXPECT_EQ(plain.computeFlat(std::span<const float>(longer).subspan(1000, 2000), 0.0f, Mode::center).values,
              plain.computeFlat(copy, 0.0f, Mode::center).values);
}
