#include "speech/diarization/SpeakerUtilities.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace brannowick;
namespace SU = brannowick::SpeakerUtilities;
using namespace std::chrono_literals;

namespace {
constexpr float kInf = std::numeric_limits<float>::infinity();
std::vector<float> basis(std::size_t n, std::size_t at) {
    std::vector<float> v(n, 0.0f);
    v[at] = 1;
    return v;
}
std::vector<RawEmbedding> raws(int count, int firstSecond) {
    std::vector<RawEmbedding> list;
    for (int i = 0; i < count; ++i)
        list.emplace_back(Uuid::random(), basis(4, static_cast<std::size_t>(i % 4)), Date{} + (firstSecond + i) * 1s);
    return list;
}
} // namespace

TEST(SpeakerUtilities, CosineDistance) {
    test::LogCapture capture;
    const std::vector<float> x = {1, 0}, minusX = {-1, 0}, y = {0, 1}, zero = {0, 0};
    EXPECT_FLOAT_EQ(SU::cosineDistance(x, x), 0);
    EXPECT_FLOAT_EQ(SU::cosineDistance(x, minusX), 2);
    EXPECT_FLOAT_EQ(SU::cosineDistance(x, y), 1);
    EXPECT_EQ(SU::cosineDistance(std::vector<float>{1, 2, 3}, std::vector<float>{1, 2, 3, 4}), kInf);
    EXPECT_TRUE(capture.contains("Invalid embeddings: a.count=3, b.count=4"));
    EXPECT_EQ(SU::cosineDistance(x, zero), kInf);
    EXPECT_TRUE(capture.contains("Zero magnitude embedding detected"));
    EXPECT_EQ(SU::cosineDistance(std::vector<float>{}, std::vector<float>{}), kInf);
}

TEST(SpeakerUtilities, UnitLengthFastPathSkipsTheDivision) {
    // Squares of 1.0005: within 0.001 of unit length, so the dot product is the similarity.
    const std::vector<float> c = {std::sqrt(1.0005f), 0}, d = {std::sqrt(1.0005f) * 0.8f, std::sqrt(1.0005f) * 0.6f};
    EXPECT_NEAR(SU::cosineDistance(c, d), 1 - 1.0005f * 0.8f, 1e-5);  // fast path: dot = 0.8 * 1.0005
    const std::vector<float> e = {std::sqrt(1.002f), 0}, f = {std::sqrt(1.002f) * 0.8f, std::sqrt(1.002f) * 0.6f};
    EXPECT_NEAR(SU::cosineDistance(e, f), 0.2f, 1e-5);  // full division
}

TEST(SpeakerUtilities, Validation) {
    test::LogCapture capture;
    EXPECT_FALSE(SU::validateEmbedding(std::vector<float>{}, 0.1f));
    EXPECT_TRUE(capture.contains("Empty embedding"));
    EXPECT_FALSE(SU::validateEmbedding(std::vector<float>{0.05f, 0}, 0.1f));
    EXPECT_TRUE(capture.contains("Low magnitude embedding: 0.05"));
    capture.log().clear();
    EXPECT_FALSE(SU::validateEmbedding(std::vector<float>{1, kInf}, 0.1f));
    EXPECT_TRUE(capture.contains("Embedding contains NaN or Inf"));
    capture.log().clear();
    EXPECT_FALSE(SU::validateEmbedding(std::vector<float>{1, std::nanf("")}, 0.1f));
    EXPECT_TRUE(capture.contains("Low magnitude embedding: nan"));
    EXPECT_TRUE(SU::validateEmbedding(std::vector<float>{1, 0}, 0.1f));
}

TEST(SpeakerUtilities, AssignmentDecisions) {
    const struct {
        float distance, duration;
        const SU::AssignmentConfig& config;
        bool assign, update;
        const char* reason;
    } cases[] = {
        {0.19f, 0.5f, SU::AssignmentConfig::macOS, true, false, "Very high confidence match"},
        {0.19f, 4.0f, SU::AssignmentConfig::macOS, true, true, "Very high confidence match"},
        {0.5f, 5.0f, SU::AssignmentConfig::macOS, true, false, "Sufficient confidence and duration"},
        {0.4f, 5.0f, SU::AssignmentConfig::macOS, true, true, "Sufficient confidence and duration"},
        {0.2f, 0.5f, SU::AssignmentConfig::macOS, false, false, "Duration too short"},
        {0.5f, 0.8f, SU::AssignmentConfig::macOS, false, false, "Duration too short"},
        {0.7f, 5.0f, SU::AssignmentConfig::macOS, false, false, "Distance too far"},
        {0.65f, 5.0f, SU::AssignmentConfig::macOS, false, false, "Distance too far"},
        {0.6f, 5.0f, SU::AssignmentConfig::iOS, false, false, "Distance too far"},
    };
    for (const auto& c : cases) {
        const auto d = SU::shouldAssignSpeaker(c.distance, c.duration, c.config);
        EXPECT_EQ(d.shouldAssign, c.assign) << c.distance << " " << c.duration;
        EXPECT_EQ(d.shouldUpdate, c.update) << c.distance << " " << c.duration;
        EXPECT_EQ(d.reason, c.reason) << c.distance << " " << c.duration;
        EXPECT_FLOAT_EQ(d.confidence, 1 - c.distance);
    }
}

TEST(SpeakerUtilities, ClosestAverageAndMovingAverage) {
    const std::vector<Speaker> speakers = {Speaker("a", {}, basis(3, 1)), Speaker("b", {}, basis(3, 0)),
                                           Speaker("c", {}, basis(3, 0))};
    const auto closest = SU::findClosestSpeaker(basis(3, 0), speakers);
    ASSERT_TRUE(closest.speaker);
    EXPECT_EQ(closest.speaker->id(), "b");
    EXPECT_FLOAT_EQ(closest.distance, 0);
    EXPECT_FALSE(SU::findClosestSpeaker(basis(3, 0), {}).speaker);

    EXPECT_FALSE(SU::averageEmbeddings({}));
    EXPECT_FALSE(SU::averageEmbeddings({{}}));
    const auto mean = SU::averageEmbeddings({{2, 0}, {1, 2, 3}, {0, 2}});
    ASSERT_TRUE(mean);
    EXPECT_FLOAT_EQ((*mean)[0], 1 / std::sqrt(2.0f));

    test::LogCapture capture;
    EXPECT_FALSE(SU::updateEmbedding(std::vector<float>{1, 0}, std::vector<float>{0, 0}, 0.5f));
    EXPECT_TRUE(capture.contains("Invalid embeddings for update"));
    const auto blended = SU::updateEmbedding(std::vector<float>{2, 0}, std::vector<float>{0, 3}, 0.5f);
    ASSERT_TRUE(blended);
    EXPECT_FLOAT_EQ((*blended)[0], (*blended)[1]);
}

TEST(SpeakerUtilities, SpeakerCreation) {
    test::LogCapture capture;
    auto failed = SU::validateSpeakerCreation("7", std::nullopt, 3.5f, basis(4, 0), SU::AssignmentConfig::macOS);
    ASSERT_TRUE(std::holds_alternative<SU::SpeakerCreationFailure>(failed));
    EXPECT_EQ(std::get<SU::SpeakerCreationFailure>(failed).reason, "Duration 3.5 < minimum 4.0");
    auto bad = SU::validateSpeakerCreation("7", std::nullopt, 5, std::vector<float>{0, 0}, SU::AssignmentConfig::macOS);
    EXPECT_EQ(std::get<SU::SpeakerCreationFailure>(bad).reason, "Invalid embedding: failed quality checks");
    auto ok = SU::validateSpeakerCreation("7", std::nullopt, 5, std::vector<float>{0, 2}, SU::AssignmentConfig::macOS);
    ASSERT_TRUE(std::holds_alternative<SU::SpeakerCreationParams>(ok));
    EXPECT_EQ(std::get<SU::SpeakerCreationParams>(ok).name, "Speaker 7");
    EXPECT_EQ(std::get<SU::SpeakerCreationParams>(ok).embedding, basis(2, 1));

    EXPECT_FALSE(SU::createSpeaker("8", "Eve", 1, basis(4, 0), SU::AssignmentConfig::macOS));
    EXPECT_TRUE(capture.contains("Failed to create speaker: Duration 1.0 < minimum 4.0"));
    const auto made = SU::createSpeaker("8", "Eve", 5, std::vector<float>{0, 2}, SU::AssignmentConfig::macOS);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name, "Eve");
    EXPECT_EQ(made->updateCount, 1);
    EXPECT_FALSE(made->isPermanent);
}

TEST(SpeakerUtilities, RawEmbeddingBookkeeping) {
    const struct {
        int held;
        std::size_t after;
        bool recalculate;
    } cases[] = {{50, 50, true}, {2, 3, true}, {1, 2, false}};
    for (const auto& c : cases) {
        const auto list = raws(c.held, 0);
        const auto added = SU::addRawEmbedding(list, Uuid::random(), basis(4, 0), Date{} + 999s, 50);
        ASSERT_TRUE(added);
        EXPECT_EQ(added->updated.size(), c.after);
        EXPECT_EQ(added->shouldRecalculate, c.recalculate);
        if (c.held == 50) {
            EXPECT_EQ(added->updated.front().segmentId, list[1].segmentId);
        }
    }
    test::LogCapture capture;
    const auto id = Uuid::random();
    EXPECT_FALSE(SU::addRawEmbedding({}, id, std::vector<float>{0, 0}, Date{}, 50));
    EXPECT_TRUE(capture.contains("Invalid embedding for segment " + id.text()));

    const auto list = raws(2, 0);
    const auto removed = SU::removeRawEmbedding(list, list[0].segmentId);
    EXPECT_EQ(removed.updated.size(), 1u);
    EXPECT_TRUE(removed.removed);
    EXPECT_TRUE(removed.shouldRecalculate);
    const auto missing = SU::removeRawEmbedding(list, Uuid::random());
    EXPECT_EQ(missing.updated.size(), 2u);
    EXPECT_FALSE(missing.removed);
    EXPECT_FALSE(missing.shouldRecalculate);
}

TEST(SpeakerUtilities, SegmentUpdateAndMerge) {
    EXPECT_FALSE(SU::updateSpeakerWithSegment(basis(4, 0), {}, 1, 0.5f, basis(4, 1), Uuid::random(), 0.9f, 1.0f));
    EXPECT_FALSE(SU::updateSpeakerWithSegment(basis(4, 0), {}, 1, 2, std::vector<float>{0, 0, 0, 0}, Uuid::random(),
                                              0.9f, 1.0f));
    const auto updated = SU::updateSpeakerWithSegment(basis(4, 0), raws(2, 0), 1, 2, std::vector<float>{0, 3, 0, 0},
                                                      Uuid::random(), 0.5f, 1.0f);
    ASSERT_TRUE(updated);
    EXPECT_FLOAT_EQ(updated->updatedDuration, 3);
    EXPECT_EQ(updated->updatedRawEmbeddings.size(), 3u);
    EXPECT_TRUE(updated->shouldRecalculate);
    ASSERT_TRUE(updated->updatedMainEmbedding);
    EXPECT_FLOAT_EQ((*updated->updatedMainEmbedding)[0], (*updated->updatedMainEmbedding)[1]);

    const auto merged = SU::mergeSpeakers(raws(30, 0), 1.5f, raws(30, 100), 2.0f, 50);
    ASSERT_EQ(merged.mergedRaw.size(), 50u);
    EXPECT_EQ(merged.mergedRaw.front().timestamp, Date{} + 129s);
    EXPECT_EQ(merged.mergedRaw.back().timestamp, Date{} + 10s);
    EXPECT_FLOAT_EQ(merged.mergedDuration, 3.5f);
    EXPECT_TRUE(merged.newMainEmbedding);
    EXPECT_FALSE(SU::mergeSpeakers({}, 0, {}, 0, 50).newMainEmbedding);
}
