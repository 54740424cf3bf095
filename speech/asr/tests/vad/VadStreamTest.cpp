#include "speech/asr/vad/VadManager.h"

#include "TinySileroModel.h"

#include <gtest/gtest.h>

using namespace brannowick;
namespace fs = std::filesystem;

namespace {

struct Step {
    float probability;
    int64_t length = 4096;
};

// Runs the pieces through the stream rule; one optional event per piece.
std::vector<std::optional<VadStreamEvent>> run(const std::vector<Step>& steps, bool seconds = true, int resolution = 1,
                                               VadStreamState* last = nullptr) {
    VadStreamState state = VadStreamState::initial();
    std::vector<std::optional<VadStreamEvent>> events;
    for (const auto& s : steps) {
        const auto result = advanceVadStream(state, {s.probability, false, 0.0, VadState::initial()}, s.length,
                                             VadSegmentationConfig(), 0.85f, seconds, resolution);
        EXPECT_EQ(result.probability, s.probability);
        events.push_back(result.event);
        state = result.state;
    }
    if (last) *last = state;
    return events;
}

VadStreamEvent start(int64_t sample, std::optional<double> time = std::nullopt) {
    return {VadStreamEvent::Kind::speechStart, sample, time};
}
VadStreamEvent end(int64_t sample, std::optional<double> time = std::nullopt) {
    return {VadStreamEvent::Kind::speechEnd, sample, time};
}

} // namespace

TEST(VadStream, ReportsSpeechStartsAndEndsAfterTheSilenceHangover) {
    using Events = std::vector<std::optional<VadStreamEvent>>;
    const auto none = std::nullopt;
    struct Case {
        const char* what;
        std::vector<Step> steps;
        Events expected;
    };
    const std::vector<Case> cases = {
        {"speech then silence", {{0.9f}, {0.2f}, {0.2f}, {0.2f}, {0.2f}},
         {start(0, 0.0), none, none, none, end(5696, 0.4)}},
        {"a start in the first 1600 samples is at 0", {{0.2f, 1000}, {0.9f, 1000}}, {none, start(0, 0.0)}},
        {"a later start moves back by the padding", {{0.2f}, {0.9f}}, {none, start(2496, 0.2)}},
        {"speech clears a pending silence", {{0.9f}, {0.2f}, {0.2f}, {0.9f}, {0.2f}, {0.2f}, {0.2f}, {0.2f}},
         {start(0, 0.0), none, none, none, none, none, none, end(17984, 1.1)}},
        {"between the thresholds leaves a pending silence", {{0.9f}, {0.2f}, {0.8f}, {0.2f}, {0.2f}},
         {start(0, 0.0), none, none, none, end(5696, 0.4)}},
        {"between the thresholds starts nothing", {{0.8f}, {0.8f}}, {none, none}},
        {"silence outside speech changes nothing", {{0.1f}, {0.1f}}, {none, none}},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.steps), c.expected) << c.what;
}

TEST(VadStream, GivesTimesOnlyWhenAskedRoundedToTheResolution) {
    const std::vector<Step> steps = {{0.9f}, {0.2f}, {0.2f}, {0.2f}, {0.2f}};
    EXPECT_EQ(run(steps, false).back(), end(5696));
    EXPECT_EQ(run(steps, false).front(), start(0));
    EXPECT_EQ(run(steps, true, 3).back(), end(5696, 0.356));
    EXPECT_EQ(run(steps, true, 0).back(), end(5696, 0.0));
    EXPECT_EQ(run(steps, true, 2).back(), end(5696, 0.36));
    for (int bad : {-1, 16})
        EXPECT_THROW(run(steps, true, bad), std::invalid_argument) << bad;
    VadStreamState last;
    run(steps, true, 1, &last);
    EXPECT_FALSE(last.triggered);
    EXPECT_FALSE(last.tempEndSample);
    EXPECT_EQ(last.processedSamples, 5 * 4096);
}

TEST(VadStream, ThroughTheModelAPieceCountsItsRealLength) {
    const fs::path root = fs::temp_directory_path() / ("vad-stream-" + std::to_string(::getpid()));
    VadManager vad(VadConfig::defaultConfig(),
                   ml::Model::load(brannowick::test::writeTinySileroModel(root / VadManager::modelFileName), {}));
    const std::vector<float> loud(1000, 0.5f);
    auto state = VadManager::makeStreamState();
    EXPECT_EQ(state, VadStreamState::initial());
    const auto first = vad.processStreamingChunk(loud, state, VadSegmentationConfig(), true, 2);
    EXPECT_EQ(first.state.processedSamples, 1000);
    EXPECT_TRUE(first.state.triggered);
    ASSERT_TRUE(first.event);
    EXPECT_EQ(*first.event, start(0, 0.0));
    // The model saw the piece extended to 4096 samples: its context is the last sample.
    EXPECT_EQ(first.state.modelState.context, std::vector<float>(64, 0.5f));
    EXPECT_EQ(first.state.modelState.hiddenState, std::vector<float>(128, 1.0f));

    const auto second = vad.processStreamingChunk(std::vector<float>(500, 0.0f), first.state, VadSegmentationConfig(), true, 2);
    EXPECT_EQ(second.state.processedSamples, 1500);
    EXPECT_EQ(second.state.tempEndSample, 1500);
    EXPECT_FALSE(second.event);
    // A refused call leaves nothing behind: the same state can be used again.
    EXPECT_THROW(vad.processStreamingChunk(loud, second.state, VadSegmentationConfig(), true, 99), std::invalid_argument);
    EXPECT_EQ(vad.processStreamingChunk(loud, second.state, VadSegmentationConfig(), true, 2).state.processedSamples, 2500);
    std::error_code ec;
    fs::remove_all(root, ec);
}
