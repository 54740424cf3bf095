#include "speech/tts/text/AudioPostProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brannowick;

TEST(AudioPostProcessor, ShortListsComeBackUnchanged) {
    for (std::size_t n : {0u, 1u}) {
        std::vector<float> s(n, 0.5f);
        AudioPostProcessor::highPass(s, 24000, 80);
        AudioPostProcessor::lowPass(s, 24000, 10000);
        AudioPostProcessor::highShelf(s, 24000, 6000, -6);
        AudioPostProcessor::process(s, true, 24000, -6);
        EXPECT_EQ(s, std::vector<float>(n, 0.5f));
    }
    std::vector<float> two{1.0f, -1.0f};
    AudioPostProcessor::highShelf(two, 24000, 6000, -6);
    EXPECT_EQ(two, (std::vector<float>{1.0f, -1.0f}));
    auto hp = two;
    AudioPostProcessor::highPass(hp, 24000, 80);
    EXPECT_NE(hp, two);
    auto lp = two;
    AudioPostProcessor::lowPass(lp, 24000, 10000);
    EXPECT_NE(lp, two);
}

TEST(AudioPostProcessor, HighPassOfAConstantKeepsTheFirstSampleAndGivesZeros) {
    std::vector<float> s(16, 0.25f);
    AudioPostProcessor::highPass(s, 24000, 80);
    EXPECT_EQ(s[0], 0.25f);
    for (std::size_t i = 1; i < s.size(); ++i) EXPECT_EQ(s[i], 0.0f);
}

TEST(AudioPostProcessor, OnePoleFiltersFollowTheirRecurrences) {
    const float sr = 24000, cutoff = 80;
    const float rc = 1.0f / (6.283185f * cutoff), dt = 1.0f / sr, a = rc / (dt + rc);
    std::vector<float> s{0.1f, 0.5f, -0.3f, 0.2f};
    auto hp = s;
    AudioPostProcessor::highPass(hp, sr, cutoff);
    const float y1 = a * (0.0f + 0.5f - 0.1f);
    const float y2 = a * (y1 + -0.3f - 0.5f);
    EXPECT_EQ(hp[1], y1);
    EXPECT_EQ(hp[2], y2);

    const float lrc = 1.0f / (6.283185f * 10000), la = dt / (dt + lrc);
    auto lp = s;
    AudioPostProcessor::lowPass(lp, sr, 10000);
    const float l1 = (1 - la) * 0.1f + la * 0.5f;
    EXPECT_EQ(lp[1], l1);
    EXPECT_EQ(lp[2], (1 - la) * l1 + la * -0.3f);
}

TEST(AudioPostProcessor, ShelfCutLowersHighsAndLeavesDc) {
    // -6 dB at 6 kHz: A = 10^(-0.15) ≈ 0.7079; a Nyquist-rate square wave is
    // cut by about A², a constant passes with gain 1.
    EXPECT_NEAR(std::pow(10.0f, -6.0f / 40.0f), 0.7079f, 1e-4f);
    std::vector<float> dc(4000, 0.5f), nyquist(4000);
    for (std::size_t i = 0; i < nyquist.size(); ++i) nyquist[i] = (i % 2) ? 0.5f : -0.5f;
    AudioPostProcessor::highShelf(dc, 24000, 6000, -6);
    AudioPostProcessor::highShelf(nyquist, 24000, 6000, -6);
    EXPECT_NEAR(dc.back(), 0.5f, 1e-3f);
    EXPECT_NEAR(std::fabs(nyquist.back()), 0.5f * 0.7079f * 0.7079f, 0.02f);
}

TEST(AudioPostProcessor, ChainStages) {
    std::vector<float> s(64);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = std::sin(0.7f * static_cast<float>(i));
    auto onlyHighPass = s, chain = s;
    AudioPostProcessor::highPass(onlyHighPass, 24000, 80);
    AudioPostProcessor::process(chain, false, 24000, 0);
    EXPECT_EQ(chain, onlyHighPass);
    AudioPostProcessor::process(chain = s, false, 24000, 3);  // a boost skips the shelf
    EXPECT_EQ(chain, onlyHighPass);

    auto full = s, expected = s;
    AudioPostProcessor::process(full, true, 24000, -3);
    AudioPostProcessor::highPass(expected, 24000, 80);
    AudioPostProcessor::highShelf(expected, 24000, 6000, -3);
    AudioPostProcessor::lowPass(expected, 24000, 10000);
    EXPECT_EQ(full, expected);
}
