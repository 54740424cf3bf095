#include "speech/diarization/DiarizerSpeaker.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace brannowick;

namespace {
DiarizerSegment seg(int64_t start, int64_t end, int64_t speaker = 0, float activity = 1, bool finalized = true) {
    return DiarizerSegment(speaker, start, end, finalized, 0.08f, activity);
}
} // namespace

TEST(DiarizerSegment, DerivedValuesAndAbsorb) {
    const auto empty = seg(4, 4);
    EXPECT_EQ(empty.length(), 0);
    EXPECT_FLOAT_EQ(empty.duration(), 0);
    EXPECT_EQ(seg(0, 1, 2).speakerLabel(), "Speaker 2");

    auto a = seg(4, 4, 0, 0.5f);
    a.absorb(seg(4, 4, 0, 0.9f));
    EXPECT_FLOAT_EQ(a.activity, 0);

    auto b = seg(0, 10, 0, 0.8f);
    const Uuid id = b.id;
    b.absorb(seg(20, 30, 1, 0.4f, false));
    EXPECT_EQ(b.startFrame, 0);
    EXPECT_EQ(b.endFrame, 30);
    EXPECT_FLOAT_EQ(b.activity, 0.6f);
    EXPECT_EQ(b.id, id);
    EXPECT_EQ(b.speakerIndex, 0);
    EXPECT_TRUE(b.isFinalized);
}

TEST(DiarizerSegment, OverlapEqualityOrderAndSeconds) {
    EXPECT_TRUE(seg(0, 5).overlaps(seg(5, 8)));
    EXPECT_FALSE(seg(0, 5).overlaps(seg(6, 8)));
    EXPECT_EQ(seg(1, 2, 0, 0.1f), seg(1, 2, 0, 0.9f, false));
    EXPECT_TRUE(seg(5, 9, 1) < seg(5, 9, 2));
    EXPECT_TRUE(seg(5, 8, 2) < seg(5, 9, 1));
    EXPECT_TRUE(seg(5, 9, 2) >= seg(5, 9, 1));
    EXPECT_TRUE(seg(5, 9, 1) <= seg(5, 9, 1));

    const auto s = DiarizerSegment::fromSeconds(0, 0.2, 0.5, true, 0.08f, 1);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->startFrame, 3);
    EXPECT_EQ(s->endFrame, 6);
    EXPECT_FALSE(DiarizerSegment::fromSeconds(0, 0.2, 0.5, true, 0.0f, 1));
    EXPECT_FALSE(DiarizerSegment::fromSeconds(0, 1e30, 2e30, true, 0.08f, 1));
}

TEST(DiarizerSpeaker, ListsNamesAndPops) {
    DiarizerSpeaker speaker(Uuid::random(), 3);
    EXPECT_EQ(speaker.description(), "Speaker 3");
    speaker.rename("Ada");
    EXPECT_EQ(speaker.description(), "Ada");
    speaker.rename(std::nullopt);
    EXPECT_EQ(speaker.description(), "Speaker 3");

    speaker.appendFinalized(seg(0, 2));
    speaker.appendFinalized(seg(3, 5));
    EXPECT_EQ(speaker.popLast()->startFrame, 3);  // tentative empty: the last finalized
    speaker.appendFinalized(seg(3, 5));
    speaker.append(seg(6, 9, 0, 1, false));
    EXPECT_EQ(speaker.tentativeSegmentCount(), 1);
    EXPECT_EQ(speaker.lastSegment()->startFrame, 6);
    EXPECT_EQ(speaker.numSpeechFrames(), 2 + 2 + 3);
    EXPECT_NEAR(speaker.speechDuration(), 0.56f, 1e-6);

    speaker.finalize();
    const auto finalized = speaker.finalizedSegments();
    ASSERT_EQ(finalized.size(), 3u);
    EXPECT_FALSE(finalized[2].isFinalized);
    EXPECT_EQ(speaker.tentativeSegmentCount(), 0);

    EXPECT_FALSE(speaker.popLatestStartingAtOrAfter(10));
    EXPECT_EQ(speaker.popLatestStartingAtOrAfter(6)->startFrame, 6);
    EXPECT_EQ(speaker.finalizedSegmentCount(), 2);
    EXPECT_THROW(speaker.popLastIf([](const DiarizerSegment&) -> bool { throw std::runtime_error("no"); }),
                 std::runtime_error);
    EXPECT_EQ(speaker.finalizedSegmentCount(), 2);
}

TEST(DiarizerSpeaker, SnapshotsRestoreListsAndOptionallyNames) {
    DiarizerSpeaker speaker(Uuid::random(), 1, "Before");
    speaker.appendFinalized(seg(0, 2));
    const auto snapshot = speaker.takeSnapshot();
    speaker.rename("After");
    speaker.reassign(2);
    speaker.reset();
    speaker.rollback(snapshot, true);
    EXPECT_EQ(speaker.name(), std::optional<std::string>("After"));
    EXPECT_EQ(speaker.index(), 1);
    EXPECT_EQ(speaker.finalizedSegmentCount(), 1);
    speaker.rollback(snapshot, false);
    EXPECT_EQ(speaker.name(), std::optional<std::string>("Before"));
    const DiarizerSpeaker copy(snapshot);
    EXPECT_NE(copy.id(), speaker.id());
    EXPECT_EQ(copy.finalizedSegmentCount(), 1);
}
