#include "speech/diarization/DiarizerTimeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace brannowick;

namespace {

struct Frames {
    int64_t start, end;
    bool operator==(const Frames&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Frames& f) { return out << "[" << f.start << ", " << f.end << ")"; }

std::vector<Frames> frames(const std::vector<DiarizerSegment>& segments) {
    std::vector<Frames> out;
    for (const auto& s : segments) out.push_back({s.startFrame, s.endFrame});
    return out;
}

DiarizerTimelineConfig oneSlot() { return DiarizerTimelineConfig::defaultConfig(1, 0.1f); }

std::vector<float> runs(int length, std::initializer_list<std::pair<int, int>> active) {
    std::vector<float> v(static_cast<std::size_t>(length), 0.1f);
    for (auto [from, to] : active)
        for (int f = from; f < to; ++f) v[static_cast<std::size_t>(f)] = 0.9f;
    return v;
}

} // namespace

TEST(DiarizerTimeline, SegmentBuildingRules) {
    struct Case {
        const char* name;
        DiarizerTimelineConfig config;
        std::vector<float> finalized;
        std::vector<float> tentative;
        std::vector<Frames> finalizedSegments;
        std::vector<Frames> tentativeSegments;
    };
    auto with = [](auto change) {
        auto c = oneSlot();
        change(c);
        return c;
    };
    const std::vector<Case> cases = {
        {"one run", oneSlot(), {0.1f, 0.9f, 0.9f, 0.2f, 0.1f}, {}, {{1, 3}}, {}},
        {"run continues into tentative frames", oneSlot(), {0.1f, 0.9f, 0.9f}, {0.9f, 0.2f}, {}, {{1, 4}}},
        {"open run ends at the cursor", oneSlot(), {0.1f, 0.9f, 0.9f}, {}, {}, {{1, 3}}},
        {"hysteresis",
         with([](auto& c) {
             c.onsetThreshold = 0.6f;
             c.offsetThreshold = 0.4f;
         }),
         {0.5f, 0.7f, 0.5f, 0.45f, 0.3f, 0.1f},
         {},
         {{1, 4}},
         {}},
        {"short run dropped", with([](auto& c) { c.minFramesOn = 3; }), {0.9f, 0.9f, 0.1f, 0.9f, 0.9f, 0.9f, 0.1f, 0.1f},
         {}, {{3, 6}}, {}},
        {"gap of two bridged", with([](auto& c) { c.minFramesOff = 2; }), runs(12, {{0, 2}, {4, 6}}), {}, {{0, 6}}, {}},
        {"gap of two kept", with([](auto& c) { c.minFramesOff = 1; }), runs(12, {{0, 2}, {4, 6}}), {}, {{0, 2}, {4, 6}}, {}},
        {"bridged run dropped",
         with([](auto& c) {
             c.minFramesOn = 2;
             c.minFramesOff = 3;
         }),
         runs(12, {{0, 2}, {4, 5}}),
         {},
         {{0, 2}},
         {}},
        {"pads",
         with([](auto& c) {
             c.onsetPadFrames = 1;
             c.offsetPadFrames = 2;
         }),
         runs(10, {{2, 4}}),
         {},
         {{1, 6}},
         {}},
        {"padded end past the boundary stays tentative", with([](auto& c) { c.offsetPadFrames = 2; }),
         runs(10, {{6, 8}}), {}, {}, {{6, 10}}},
        {"open run too short for a tentative segment", with([](auto& c) { c.minFramesOn = 3; }), {0.1f, 0.9f, 0.9f}, {},
         {}, {}},
        {"NaN is silence", oneSlot(), {0.9f, std::nanf(""), 0.9f, 0.1f}, {}, {{0, 1}, {2, 3}}, {}},
    };
    for (const auto& c : cases) {
        DiarizerTimeline timeline(c.config);
        const auto update = timeline.addPredictions(c.finalized, c.tentative);
        EXPECT_EQ(frames(update.finalizedSegments), c.finalizedSegments) << c.name;
        EXPECT_EQ(frames(update.tentativeSegments), c.tentativeSegments) << c.name;
    }
}

TEST(DiarizerTimeline, ActivityIsTheMeanOfActiveFrames) {
    auto config = oneSlot();
    config.onsetThreshold = 0.6f;
    config.offsetThreshold = 0.4f;
    DiarizerTimeline timeline(config);
    auto update = timeline.addPredictions({0.5f, 0.7f, 0.5f, 0.45f, 0.3f, 0.1f}, {});
    ASSERT_EQ(update.finalizedSegments.size(), 1u);
    EXPECT_NEAR(update.finalizedSegments[0].activity, 0.55f, 1e-6);
    EXPECT_EQ(timeline.numFinalizedFrames(), 6);

    auto logits = oneSlot();
    logits.activityType = DiarizerActivityType::logits;
    DiarizerTimeline logitTimeline(logits);
    update = logitTimeline.addPredictions({0.1f, 0.9f, 0.5f, 0.1f}, {});
    ASSERT_EQ(update.finalizedSegments.size(), 1u);
    EXPECT_EQ(frames(update.finalizedSegments), (std::vector<Frames>{{1, 3}}));
    EXPECT_NEAR(update.finalizedSegments[0].activity, std::log(9.0f) / 2, 1e-4);
}

TEST(DiarizerTimeline, StreamingAcrossAdds) {
    DiarizerTimeline timeline(oneSlot());
    auto update = timeline.addPredictions({0.1f, 0.9f, 0.9f}, {});
    EXPECT_EQ(frames(update.tentativeSegments), (std::vector<Frames>{{1, 3}}));
    update = timeline.addPredictions({0.9f, 0.2f, 0.1f}, {});
    EXPECT_EQ(frames(update.finalizedSegments), (std::vector<Frames>{{1, 4}}));
    EXPECT_TRUE(update.tentativeSegments.empty());

    auto padded = oneSlot();
    padded.offsetPadFrames = 2;
    DiarizerTimeline late(padded);
    late.addPredictions(runs(10, {{6, 8}}), {});
    update = late.addPredictions(std::vector<float>(5, 0.1f), {});
    EXPECT_EQ(frames(update.finalizedSegments), (std::vector<Frames>{{6, 10}}));

    auto longRuns = oneSlot();
    longRuns.minFramesOn = 3;
    DiarizerTimeline growing(longRuns);
    growing.addPredictions({0.1f, 0.9f, 0.9f}, {});
    update = growing.addPredictions({0.9f}, {});
    EXPECT_EQ(frames(update.tentativeSegments), (std::vector<Frames>{{1, 4}}));

    // Empty arrays finalize nothing and report the open state again.
    update = growing.addPredictions({}, {});
    EXPECT_TRUE(update.finalizedSegments.empty());
    EXPECT_EQ(frames(update.tentativeSegments), (std::vector<Frames>{{1, 4}}));
}

TEST(DiarizerTimeline, TwoSlotsAreReportedInSlotOrder) {
    DiarizerTimeline timeline(DiarizerTimelineConfig::defaultConfig(2, 0.1f));
    const auto update = timeline.addPredictions({0.9f, 0.1f, 0.9f, 0.8f, 0.1f, 0.8f, 0.1f, 0.1f}, {});
    ASSERT_EQ(update.finalizedSegments.size(), 2u);
    EXPECT_EQ(update.finalizedSegments[0].speakerIndex, 0);
    EXPECT_EQ(frames(update.finalizedSegments), (std::vector<Frames>{{0, 2}, {1, 3}}));
    EXPECT_EQ(timeline.speakers().size(), 2u);
}

TEST(DiarizerTimeline, MisalignedPredictionsChangeNothing) {
    DiarizerTimeline timeline(DiarizerTimelineConfig::defaultConfig(2, 0.1f));
    timeline.addPredictions({0.9f, 0.1f}, {});
    const auto before = timeline.takeSnapshot();
    try {
        timeline.addPredictions({0.9f, 0.9f, 0.9f}, {0.1f});
        FAIL() << "no error";
    } catch (const DiarizerTimelineError& e) {
        EXPECT_EQ(e.kind(), DiarizerTimelineError::Kind::misalignedFinalizedPredictions);
        EXPECT_EQ(e.count(), 3);
        EXPECT_EQ(e.speakerCount(), 2);
    }
    EXPECT_THROW(timeline.addPredictions({}, {0.1f}), DiarizerTimelineError);
    EXPECT_EQ(timeline.numFinalizedFrames(), before.numFinalizedFrames);
    EXPECT_EQ(timeline.finalizedPredictions(), before.finalizedPredictions);
    EXPECT_EQ(timeline.takeSnapshot().scratches, before.scratches);
    EXPECT_STREQ(DiarizerTimelineError(DiarizerTimelineError::Kind::misalignedFinalizedPredictions, 7, 3).what(),
                 "The number of finalized predictions (7) isn't a multiple of the speaker count (3).");
    EXPECT_THROW(DiarizerTimeline(DiarizerTimelineConfig::defaultConfig(0, 0.1f)), std::invalid_argument);
}

TEST(DiarizerTimeline, StoredFramesAndLookups) {
    auto config = DiarizerTimelineConfig::defaultConfig(2, 0.1f);
    config.maxStoredFrames = 2;
    DiarizerTimeline timeline(config);
    timeline.addPredictions({0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}, {0.7f, 0.8f});
    EXPECT_EQ(timeline.finalizedPredictions(), (std::vector<float>{0.3f, 0.4f, 0.5f, 0.6f}));
    EXPECT_EQ(timeline.numFinalizedFrames(), 3);
    EXPECT_TRUE(std::isnan(timeline.probability(0, 0)));
    EXPECT_FLOAT_EQ(timeline.probability(1, 1), 0.4f);
    EXPECT_FLOAT_EQ(timeline.probability(0, 2), 0.5f);
    EXPECT_TRUE(std::isnan(timeline.probability(0, 3)));
    EXPECT_TRUE(std::isnan(timeline.probability(2, 2)));
    EXPECT_FLOAT_EQ(timeline.tentativeProbability(1, 3), 0.8f);
    EXPECT_TRUE(std::isnan(timeline.tentativeProbability(0, 4)));
    EXPECT_TRUE(std::isnan(timeline.probability(0, INT64_MIN)));

    config.maxStoredFrames = 0;
    DiarizerTimeline none(config);
    none.addPredictions({0.1f, 0.2f, 0.3f, 0.4f}, {});
    EXPECT_TRUE(none.finalizedPredictions().empty());
    EXPECT_EQ(none.numFinalizedFrames(), 2);

    DiarizerChunkResult chunk{{0.1f, 0.2f}, 1, 0, {}, 0};
    EXPECT_FLOAT_EQ(chunk.probability(1, 0, 2), 0.2f);
    EXPECT_FLOAT_EQ(chunk.probability(1, 1, 2), 0.0f);
    EXPECT_FLOAT_EQ(chunk.tentativeProbability(0, 0, 2), 0.0f);
}

TEST(DiarizerTimeline, SpeakerSlots) {
    DiarizerTimeline timeline(DiarizerTimelineConfig::defaultConfig(4, 0.1f));
    timeline.upsertSpeaker(std::string("A"), 0);
    timeline.upsertSpeaker(std::string("C"), 2);
    const auto b = timeline.upsertSpeaker(std::string("B"), std::nullopt);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->index(), 1);
    EXPECT_TRUE(timeline.upsertSpeaker(std::string("D"), std::nullopt));
    EXPECT_FALSE(timeline.upsertSpeaker(std::string("E"), std::nullopt));
    EXPECT_FALSE(timeline.upsertSpeaker(std::string("E"), 4));
    EXPECT_FALSE(timeline.upsertSpeaker(std::string("E"), -1));
    EXPECT_EQ(timeline.upsertSpeaker(std::nullopt, 2)->description(), "Speaker 2");

    const auto removed = timeline.removeSpeaker(3, true);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->name(), std::optional<std::string>("D"));
    EXPECT_FALSE(timeline.removeSpeaker(3, false));
    EXPECT_FALSE(timeline.removeSpeaker(9, false));
}

TEST(DiarizerTimeline, StoreSegmentsOff) {
    auto config = oneSlot();
    config.storeSegments = false;
    DiarizerTimeline timeline(config);
    const auto update = timeline.addPredictions({0.9f, 0.1f}, {});
    EXPECT_EQ(update.finalizedSegments.size(), 1u);
    EXPECT_TRUE(timeline.speakers().empty());
    EXPECT_TRUE(timeline.upsertSpeaker(std::string("named"), std::nullopt));
    EXPECT_EQ(timeline.speakers().size(), 1u);
}

TEST(DiarizerTimeline, TransferringTheCurrentSegment) {
    DiarizerTimeline timeline(oneSlot());
    timeline.addPredictions({0.1f, 0.9f, 0.9f}, {});  // open run from frame 1, tentative [1, 3)
    auto incoming = std::make_shared<DiarizerSpeaker>(Uuid::random(), 9, "Known");
    EXPECT_EQ(timeline.upsertSpeaker(incoming, 0, true), incoming);
    EXPECT_EQ(incoming->index(), 0);
    EXPECT_EQ(incoming->tentativeSegmentCount(), 1);
    EXPECT_TRUE(timeline.takeSnapshot().scratches[0].speaking);
    auto other = std::make_shared<DiarizerSpeaker>(Uuid::random(), 0);
    timeline.upsertSpeaker(other, 0, false);
    EXPECT_FALSE(timeline.takeSnapshot().scratches[0].speaking);
    EXPECT_EQ(other->segmentCount(), 0);
}

TEST(DiarizerTimeline, FinalizeCommitsTentativeFrames) {
    DiarizerTimeline timeline(oneSlot());
    timeline.addPredictions({0.1f}, {0.9f, 0.9f, 0.9f});
    timeline.finalize();
    EXPECT_EQ(timeline.numFinalizedFrames(), 4);
    EXPECT_TRUE(timeline.tentativePredictions().empty());
    const auto speaker = timeline.speakers().at(0);
    const auto finalized = speaker->finalizedSegments();
    ASSERT_EQ(finalized.size(), 1u);
    EXPECT_FALSE(finalized[0].isFinalized);
    EXPECT_EQ(speaker->tentativeSegmentCount(), 0);
}

TEST(DiarizerTimeline, ResetsKeepOrDropSpeakers) {
    auto make = [] {
        auto timeline = std::make_shared<DiarizerTimeline>(DiarizerTimelineConfig::defaultConfig(2, 0.1f));
        timeline->addPredictions({0.9f, 0.9f, 0.1f, 0.1f}, {});
        timeline->upsertSpeaker(std::string("Named"), 0);
        return timeline;
    };
    auto kept = make();
    const auto before = kept->speakers();
    kept->reset(true);
    EXPECT_EQ(kept->speakers(), before);
    EXPECT_EQ(kept->speakers().at(0)->name(), std::optional<std::string>("Named"));
    EXPECT_FALSE(kept->hasSegments());
    EXPECT_EQ(kept->numFinalizedFrames(), 0);

    auto dropped = make();
    dropped->reset(false);
    EXPECT_TRUE(dropped->speakers().empty());

    auto filtered = make();
    filtered->resetKeepingSpeakersWhere([](const DiarizerSpeaker& s) { return s.name().has_value(); });
    EXPECT_EQ(filtered->speakers().size(), 1u);
    EXPECT_TRUE(filtered->speakers().contains(0));
}

TEST(DiarizerTimeline, RollbackRemovesLaterSpeakersAndRestoresOthers) {
    DiarizerTimeline timeline(DiarizerTimelineConfig::defaultConfig(2, 0.1f));
    timeline.addPredictions({0.9f, 0.1f, 0.1f, 0.1f}, {});
    timeline.upsertSpeaker(std::string("Saved"), 0);
    const auto snapshot = timeline.takeSnapshot();
    timeline.upsertSpeaker(std::string("Renamed"), 0);
    timeline.addPredictions({0.1f, 0.9f, 0.1f, 0.1f}, {});
    ASSERT_EQ(timeline.speakers().size(), 2u);
    timeline.rollback(snapshot, false);
    EXPECT_EQ(timeline.speakers().size(), 1u);
    EXPECT_EQ(timeline.speakers().at(0)->name(), std::optional<std::string>("Saved"));
    EXPECT_EQ(timeline.speakers().at(0)->finalizedSegmentCount(), 1);
    EXPECT_EQ(timeline.numFinalizedFrames(), 2);

    const DiarizerTimeline restored(DiarizerTimeline::ConfiguredSnapshot{timeline.config(), timeline.takeSnapshot()});
    EXPECT_EQ(restored.speakers().size(), 1u);
    EXPECT_NE(restored.speakers().at(0), timeline.speakers().at(0));
}

TEST(DiarizerTimeline, RebuildFromWholeRecording) {
    const auto timeline =
        DiarizerTimeline::fromPredictions(runs(10, {{2, 5}}), std::vector<float>{0.9f, 0.9f}, oneSlot(), true);
    EXPECT_EQ(timeline->numFinalizedFrames(), 12);
    const auto segments = timeline->speakers().at(0)->finalizedSegments();
    EXPECT_EQ(frames(segments), (std::vector<Frames>{{2, 5}, {10, 12}}));
    EXPECT_THROW(DiarizerTimeline::fromPredictions({0.1f, 0.2f, 0.3f}, DiarizerTimelineConfig::defaultConfig(2, 0.1f),
                                                   true),
                 DiarizerTimelineError);
}

TEST(DiarizerTimelineConfig, SecondsBecomeWholeFrames) {
    const auto config = DiarizerTimelineConfig::inSeconds(std::nullopt, std::nullopt, 0.5f, 0.5f, 0.2f, 0.04f, 0.24f,
                                                          0.0f, DiarizerActivityType::sigmoids, std::nullopt, true);
    EXPECT_EQ(config.numSpeakers, 1);
    EXPECT_EQ(config.onsetPadFrames, 3);   // 2.5 away from zero
    EXPECT_EQ(config.offsetPadFrames, 1);  // 0.5 away from zero
    EXPECT_EQ(config.minFramesOn, 3);
    EXPECT_FLOAT_EQ(config.onsetPadSeconds(), 0.24f);
    auto broken = config;
    EXPECT_THROW(broken.setMinDurationOff(std::nanf("")), std::invalid_argument);
    EXPECT_EQ(DiarizerTimelineConfig::sortformerDefault().numSpeakers, 4);
}

// Run under ThreadSanitizer too: adds, reads and speaker edits from several threads.
TEST(DiarizerTimeline, ConcurrentUse) {
    DiarizerTimeline timeline(DiarizerTimelineConfig::defaultConfig(2, 0.1f));
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop) {
            for (const auto& [slot, speaker] : timeline.speakers()) (void)speaker->description();
            (void)timeline.hasSegments();
            (void)timeline.takeSnapshot();
        }
    });
    std::thread namer([&] {
        for (int i = 0; i < 200; ++i) timeline.upsertSpeaker("n" + std::to_string(i), i % 2);
    });
    for (int i = 0; i < 500; ++i) timeline.addPredictions({0.9f, 0.1f, 0.1f, 0.9f}, {0.9f, 0.9f});
    namer.join();
    stop = true;
    reader.join();
    EXPECT_EQ(timeline.numFinalizedFrames(), 1000);
}
