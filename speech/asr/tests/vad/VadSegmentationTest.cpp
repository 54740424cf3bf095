#include "speech/asr/vad/VadManager.h"

#include "TinySileroModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace brannowick;
namespace fs = std::filesystem;

namespace {

std::vector<VadResult> resultsOf(const std::vector<float>& probabilities) {
    std::vector<VadResult> results;
    for (float p : probabilities) results.push_back({p, p >= 0.85f, 0.0, VadState::initial()});
    return results;
}

// Segments as sample pairs, for exact comparison.
std::vector<std::pair<int64_t, int64_t>> samplesOf(const std::vector<VadSegment>& segments) {
    std::vector<std::pair<int64_t, int64_t>> out;
    for (const auto& s : segments) out.emplace_back(s.startSample(16000), s.endSample(16000));
    return out;
}

std::vector<float> repeated(std::initializer_list<std::pair<float, int>> runs) {
    std::vector<float> out;
    for (const auto& [p, n] : runs) out.insert(out.end(), static_cast<std::size_t>(n), p);
    return out;
}

VadManager withoutModel() { return VadManager(VadConfig::defaultConfig(), std::shared_ptr<const ml::Model>{}); }

} // namespace

TEST(VadSegmentation, TheEightProbabilityExampleGivesOnePaddedRegion) {
    auto vad = withoutModel();
    const auto segments = vad.segmentSpeech(resultsOf({0.1f, 0.9f, 0.9f, 0.2f, 0.2f, 0.2f, 0.2f, 0.1f}), 32768,
                                            VadSegmentationConfig());
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(samplesOf(segments), (std::vector<std::pair<int64_t, int64_t>>{{2496, 13888}}));
    EXPECT_DOUBLE_EQ(segments[0].startTime, 0.156);
    EXPECT_DOUBLE_EQ(segments[0].endTime, 0.868);
    EXPECT_NEAR(segments[0].duration(), 0.712, 1e-12);
    EXPECT_EQ(segments[0].sampleCount(16000), 11392);
}

TEST(VadSegmentation, FindsSplitsAndPadsRegions) {
    using Pairs = std::vector<std::pair<int64_t, int64_t>>;
    const double inf = std::numeric_limits<double>::infinity();
    auto config = [](double maxSpeech, double padding = 0.1, double minSilence = 0.75) {
        VadSegmentationConfig c;
        c.maxSpeechDuration = maxSpeech;
        c.speechPadding = padding;
        c.minSilenceDuration = minSilence;
        return c;
    };
    struct Case {
        const char* what;
        std::vector<float> probabilities;
        int64_t total;
        VadSegmentationConfig config;
        Pairs expected;
    };
    const std::vector<Case> cases = {
        {"nothing reaches the speech threshold", repeated({{0.84f, 8}}), 32768, config(14.0), {}},
        {"at the speech threshold starts, at the negative threshold is not silence",
         repeated({{0.85f, 1}, {VadSegmentationConfig().effectiveNegativeThreshold(0.85f), 7}}), 32768, config(14.0),
         {{0, 32768}}},
        {"an open region ends at the total, not at the chunk", repeated({{0.1f, 1}, {0.9f, 1}}), 4096 + 3000,
         config(14.0), {{2496, 7096}}},
        {"an open region shorter than the minimum speech is dropped", repeated({{0.1f, 1}, {0.9f, 1}}), 4096 + 1000,
         config(14.0), {}},
        {"a long region splits at its silence and goes on after it",
         repeated({{0.9f, 3}, {0.2f, 1}, {0.9f, 6}}), 40960, config(2.0), {{0, 13888}, {14784, 40960}}},
        {"a long region without silence is cut at the chunk and restarts at the next speech",
         repeated({{0.9f, 10}}), 40960, config(2.0), {{0, 30272}, {31168, 40960}}},
        {"a silence ending at the current chunk cuts there and starts nothing",
         repeated({{0.9f, 6}, {0.2f, 1}, {0.9f, 3}}), 40960, config(2.0), {{0, 26176}, {31168, 40960}}},
        {"close regions touch but stay apart", repeated({{0.9f, 2}, {0.2f, 3}, {0.9f, 3}}), 32768,
         config(14.0, 0.5, 0.5), {{0, 14336}, {14336, 32768}}},
        {"an infinite maximum never splits", repeated({{0.9f, 100}}), 409600, config(inf), {{0, 409600}}},
        {"no results", {}, 32768, config(14.0), {}},
        {"no samples", repeated({{0.9f, 4}}), 0, config(14.0), {}},
    };
    auto vad = withoutModel();
    for (const auto& c : cases)
        EXPECT_EQ(samplesOf(vad.segmentSpeech(resultsOf(c.probabilities), c.total, c.config)), c.expected) << c.what;
}

TEST(VadSegmentation, ThresholdsFollowTheNegativeThreshold) {
    struct Case {
        std::optional<float> negative;
        float offset, defaultThreshold, speech, negativeExpected;
    };
    const Case cases[] = {
        {std::nullopt, 0.15f, 0.85f, 0.85f, 0.7f},
        {0.4f, 0.15f, 0.85f, 0.55f, 0.4f},
        {0.4f, 0.15f, 0.2f, 0.55f, 0.4f},
        {0.9f, 0.15f, 0.85f, 1.0f, 0.9f},
        {std::nullopt, 0.15f, 0.1f, 0.1f, 0.01f}, // not below 0.01
    };
    for (const auto& c : cases) {
        VadSegmentationConfig config;
        config.negativeThreshold = c.negative;
        config.negativeThresholdOffset = c.offset;
        EXPECT_FLOAT_EQ(config.speechThreshold(c.defaultThreshold), c.speech);
        EXPECT_FLOAT_EQ(config.effectiveNegativeThreshold(config.speechThreshold(c.defaultThreshold)), c.negativeExpected);
    }
    // With 0.4 and 0.15 a probability of 0.6 is speech whatever the manager's threshold.
    auto vad = withoutModel();
    VadSegmentationConfig low;
    low.negativeThreshold = 0.4f;
    EXPECT_EQ(vad.segmentSpeech(resultsOf(repeated({{0.6f, 4}})), 16384, low).size(), 1u);
    EXPECT_TRUE(vad.segmentSpeech(resultsOf(repeated({{0.6f, 4}})), 16384, VadSegmentationConfig()).empty());
}

TEST(VadSegmentation, RefusesAConfigurationOutOfRangeNamingTheField) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const float nanf = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* field;
        std::function<VadSegmentationConfig()> make;
    };
    const std::vector<Case> cases = {
        {"minSpeechDuration", [] { return VadSegmentationConfig(-0.1); }},
        {"minSilenceDuration", [&] { return VadSegmentationConfig(0.15, nan); }},
        {"maxSpeechDuration", [] { return VadSegmentationConfig(0.15, 0.75, 0.0); }},
        {"speechPadding", [] { return VadSegmentationConfig(0.15, 0.75, 14.0, -1.0); }},
        {"silenceThresholdForSplit", [] { return VadSegmentationConfig(0.15, 0.75, 14.0, 0.1, 1.5f); }},
        {"negativeThreshold", [&] { return VadSegmentationConfig(0.15, 0.75, 14.0, 0.1, 0.3f, nanf); }},
        {"negativeThresholdOffset", [] { return VadSegmentationConfig(0.15, 0.75, 14.0, 0.1, 0.3f, std::nullopt, -0.2f); }},
        {"minSilenceAtMaxSpeech", [] { return VadSegmentationConfig(0.15, 0.75, 14.0, 0.1, 0.3f, std::nullopt, 0.15f, -1.0); }},
    };
    for (const auto& c : cases) {
        try {
            c.make();
            ADD_FAILURE() << c.field;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
        }
    }
    // A field set out of range after construction is refused when used.
    VadSegmentationConfig changed;
    changed.speechPadding = -1;
    EXPECT_THROW(withoutModel().segmentSpeech(resultsOf({0.9f}), 4096, changed), std::invalid_argument);
    EXPECT_NO_THROW(VadSegmentationConfig(0.0, 0.0, std::numeric_limits<double>::infinity(), 0.0, 0.0f, 0.0f, 0.0f, 0.0));
}

TEST(VadSegmentation, CutsTheAudioOfEachRegionThroughTheModel) {
    const fs::path root = fs::temp_directory_path() / ("vad-seg-" + std::to_string(::getpid()));
    VadManager vad(VadConfig::defaultConfig(),
                   ml::Model::load(brannowick::test::writeTinySileroModel(root / VadManager::modelFileName), {}));
    // Quiet, 8192 loud samples, quiet: the loud chunks score about 0.98, the quiet ones 0.5.
    std::vector<float> samples(28672, 0.0f);
    for (std::size_t i = 4096; i < 12288; ++i) samples[i] = i % 2 ? 0.1f : -0.1f;
    const auto segments = vad.segmentSpeech(samples, VadSegmentationConfig());
    EXPECT_EQ(samplesOf(segments), (std::vector<std::pair<int64_t, int64_t>>{{2496, 13888}}));
    const auto pieces = vad.segmentSpeechAudio(samples, VadSegmentationConfig());
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0], std::vector<float>(samples.begin() + 2496, samples.begin() + 13888));
    std::error_code ec;
    fs::remove_all(root, ec);
}
