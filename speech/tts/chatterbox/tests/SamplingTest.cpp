#include "speech/tts/chatterbox/ChatterboxError.h"
#include "speech/tts/chatterbox/ChatterboxSampling.h"
#include "speech/tts/chatterbox/SplitMix64.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace brannowick;

TEST(SplitMix64, KnownSequenceAndRandomAccess) {
    SplitMix64 rng{0};
    EXPECT_EQ(rng.next(), 0xE220A8397B1DCDAFull);
    EXPECT_EQ(rng.state, SplitMix64::gamma);
    SplitMix64 walk{12345};
    for (uint64_t k = 1; k <= 100; ++k) EXPECT_EQ(walk.next(), SplitMix64::at(12345, k));
    EXPECT_EQ(SplitMix64::unit(0), 0.0);
    EXPECT_LT(SplitMix64::unit(UINT64_MAX), 1.0);
}

TEST(ChatterboxSampling, MultilingualFiltersAndDraw) {
    // Penalty 2 halves a positive previous logit and doubles a negative one.
    std::vector<float> logits{3.0f, -3.0f, 0.0f};
    const std::vector<int64_t> previous{0, 1, 0};
    SplitMix64 rng{1};
    ChatterboxSampling::sampleMultilingual(logits, previous, rng, 1.0f, 2.0f, 0.0f, 1.0f);
    const float e0 = std::exp(1.5f - 1.5f), e1 = std::exp(-6.0f - 1.5f), e2 = std::exp(0.0f - 1.5f);
    EXPECT_FLOAT_EQ(logits[0], e0 / (e0 + e1 + e2));
    EXPECT_FLOAT_EQ(logits[1], e1 / (e0 + e1 + e2));
    EXPECT_EQ(rng.state, 1 + SplitMix64::gamma);

    // Temperature 0 sharpens with a floor instead of dividing by zero; top-p 0 keeps the best id alone.
    for (uint64_t seed = 0; seed < 20; ++seed) {
        std::vector<float> l{0.1f, 0.3f, 0.2f};
        SplitMix64 r{seed};
        EXPECT_EQ(ChatterboxSampling::sampleMultilingual(l, {}, r, 0.0f, 1.0f, 0.0f, 1.0f), 1);
        std::vector<float> l2{0.1f, 0.3f, 0.2f};
        EXPECT_EQ(ChatterboxSampling::sampleMultilingual(l2, {}, r, 1.0f, 1.0f, 0.0f, 0.0f), 1);
        EXPECT_EQ(l2, (std::vector<float>{0.0f, 1.0f, 0.0f}));
    }
    // Min-p removes ids below min-p × the largest probability and renormalises.
    std::vector<float> m{std::log(0.6f), std::log(0.35f), std::log(0.05f)};
    SplitMix64 r{3};
    ChatterboxSampling::sampleMultilingual(m, {}, r, 1.0f, 1.0f, 0.1f, 1.0f);
    EXPECT_EQ(m[2], 0.0f);
    EXPECT_NEAR(m[0] + m[1], 1.0f, 1e-6f);
}

TEST(ChatterboxSampling, SameSeedSameIds) {
    std::vector<float> base(64);
    for (std::size_t k = 0; k < base.size(); ++k) base[k] = std::sin(static_cast<float>(k));
    for (uint64_t seed : {0ull, 7ull, 0xFFFFFFFFull}) {
        SplitMix64 a{seed}, b{seed};
        for (int step = 0; step < 10; ++step) {
            auto la = base, lb = base, na = base, nb = base;
            EXPECT_EQ(ChatterboxSampling::sampleMultilingual(la, {}, a, 0.8f, 2.0f, 0.05f, 0.9f),
                      ChatterboxSampling::sampleMultilingual(lb, {}, b, 0.8f, 2.0f, 0.05f, 0.9f));
            EXPECT_EQ(ChatterboxSampling::sampleNano(na, {}, 10, a, 0.8f, 0.9f, 1.2f),
                      ChatterboxSampling::sampleNano(nb, {}, 10, b, 0.8f, 0.9f, 1.2f));
        }
        EXPECT_EQ(a.state, seed + 20 * SplitMix64::gamma);
    }
}

TEST(ChatterboxSampling, NanoFilters) {
    const float inf = std::numeric_limits<float>::infinity();
    // Top-k 1 keeps the largest logit and its ties; the penalty leaves -inf alone.
    std::vector<float> l{1.0f, 5.0f, 5.0f, 2.0f};
    SplitMix64 rng{9};
    const auto id = ChatterboxSampling::sampleNano(l, std::vector<int64_t>{0, 0}, 1, rng, 1.0f, 1.0f, 2.0f);
    EXPECT_EQ(l[0], -inf);
    EXPECT_EQ(l[3], -inf);
    EXPECT_EQ(l[1], 5.0f);
    EXPECT_TRUE(id == 1 || id == 2);
    // Top-k at or above the vocabulary size does nothing; temperature 0 leaves the logits unscaled.
    std::vector<float> same{1.0f, 2.0f, 3.0f};
    ChatterboxSampling::sampleNano(same, {}, 3, rng, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(same, (std::vector<float>{1.0f, 2.0f, 3.0f}));
    // Penalty 2: 3 → 1.5 and -3 → -6.
    std::vector<float> p{3.0f, -3.0f};
    ChatterboxSampling::sampleNano(p, std::vector<int64_t>{0, 1}, 0, rng, 1.0f, 1.0f, 2.0f);
    EXPECT_EQ(p, (std::vector<float>{1.5f, -6.0f}));
    // Top-p keeps the ids that reach it, largest first.
    std::vector<float> tp{std::log(0.5f), std::log(0.3f), std::log(0.2f)};
    ChatterboxSampling::sampleNano(tp, {}, 0, rng, 1.0f, 0.7f, 1.0f);
    EXPECT_EQ(tp[2], -inf);
    EXPECT_TRUE(std::isfinite(tp[1]));
    // Every weight 0 gives id 0.
    std::vector<float> none{-inf, -inf};
    EXPECT_EQ(ChatterboxSampling::sampleNano(none, {}, 0, rng, 1.0f, 1.0f, 1.0f), 0);
    std::vector<float> nan{std::nanf(""), std::nanf("")};
    EXPECT_EQ(ChatterboxSampling::sampleMultilingual(nan, {}, rng, 1.0f, 1.0f, 0.0f, 1.0f), 0);
}

TEST(ChatterboxError, Descriptions) {
    const std::string zh = ChatterboxError::unsupportedLanguage("zh").what();
    EXPECT_EQ(zh.rfind("Chatterbox language 'zh' ", 0), 0u);
    const std::string tail = "(needs language-specific text preprocessing). Supported: ar, da, de, el, en, es, fi, fr, hi, it, "
                             "ms, nl, no, pl, pt, sv, sw, tr";
    EXPECT_EQ(zh.substr(zh.size() - tail.size()), tail);
    EXPECT_STREQ(ChatterboxError::generationTooLong(600, 466).what(),
                 "Generated 600 speech tokens but the usable budget is 466 \u2248 18.6 s of audio (the flow bucket minus "
                 "the voice's prompt tokens); split the text or load ChatterboxNanoOutputCapacity.extended (Nano only)");
    EXPECT_NE(std::string(ChatterboxError::generationTooLong(1, 0).what()).find("\u2248 0.0 s"), std::string::npos);
    EXPECT_STREQ(ChatterboxError::textTooLong(300, 222).what(),
                 "Text tokenizes to 300 BPE tokens but the usable budget is 222 (the prefill window minus the voice's "
                 "conditioning); split the text");
    EXPECT_STREQ(ChatterboxError::malformedAsset("x").what(), "Chatterbox asset is malformed: x");
    EXPECT_STREQ(ChatterboxError::processingFailed("x").what(), "Chatterbox synthesis failed: x");
    EXPECT_STREQ(ChatterboxError::downloadFailed("x").what(), "Chatterbox download failed: x");
    EXPECT_STREQ(ChatterboxError::modelNotFound("x").what(), "Chatterbox model not found: x");
}
