#include "speech/diarization/DiarizationDER.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace brannowick;

namespace {
DERResult score(const std::vector<DERSpeakerSegment>& ref, const std::vector<DERSpeakerSegment>& hyp,
                double collar = 0) {
    auto outcome = DiarizationDER::compute(ref, hyp, 0.01, collar);
    if (auto* failure = std::get_if<DERFailure>(&outcome)) ADD_FAILURE() << failure->reason;
    return std::get<DERResult>(outcome);
}
} // namespace

TEST(DiarizationDER, IdenticalUnderOtherLabels) {
    const auto r = score({{"A", 0, 2}, {"B", 2, 5}}, {{"x", 0, 2}, {"y", 2, 5}});
    EXPECT_DOUBLE_EQ(r.der, 0);
    EXPECT_DOUBLE_EQ(r.confusion + r.falseAlarm + r.miss, 0);
    EXPECT_EQ(r.mapping, (std::map<std::string, std::string>{{"x", "A"}, {"y", "B"}}));
}

TEST(DiarizationDER, EmptySides) {
    const auto missed = score({{"A", 0, 1}}, {});
    EXPECT_NEAR(missed.miss, missed.totalRefSpeech, 1e-9);
    EXPECT_DOUBLE_EQ(missed.der, 1);
    const auto alarm = score({}, {{"x", 0, 1}});
    EXPECT_GT(alarm.falseAlarm, 0);
    EXPECT_DOUBLE_EQ(alarm.totalRefSpeech, 0);
    EXPECT_DOUBLE_EQ(alarm.der, 0);
    const auto nothing = score({}, {});
    EXPECT_DOUBLE_EQ(nothing.der, 0);
    EXPECT_TRUE(nothing.mapping.empty());
}

TEST(DiarizationDER, SplitAtSixSecondsIsConfusion) {
    const auto r = score({{"A", 0, 10}}, {{"x", 0, 6}, {"y", 6, 10}});
    EXPECT_EQ(r.mapping, (std::map<std::string, std::string>{{"x", "A"}}));
    EXPECT_NEAR(r.confusion, 4.0, 1e-9);
    EXPECT_NEAR(r.der, 0.4, 1e-9);
}

TEST(DiarizationDER, UnmatchedHypothesisIsFalseAlarmAndFramesRound) {
    const auto r = score({{"A", 0, 1}, {"B", 2, 3}}, {{"x", 0, 1}, {"y", 2, 3}, {"z", 5, 6}});
    EXPECT_FALSE(r.mapping.contains("z"));
    EXPECT_NEAR(r.falseAlarm, 1.0, 1e-9);
    EXPECT_NEAR(score({{"A", 0.0, 0.1}}, {}).totalRefSpeech, 0.1, 1e-12);  // ten frames
    // An empty segment covers nothing but still registers its label and extends the horizon.
    const auto empty = score({{"A", 0, 1}}, {{"x", 0, 1}, {"ghost", 50, 50}});
    EXPECT_DOUBLE_EQ(empty.der, 0);
    EXPECT_FALSE(empty.mapping.contains("ghost"));
    EXPECT_EQ(DiarizationDER::scoringMask({}, 5001, 0.01, 0).size(), 5001u);
}

TEST(DiarizationDER, CollarRemovesFramesAroundReferenceBoundaries) {
    // Hypothesis ends 0.2 s late: inside the 0.5 s collar, no error.
    const auto r = score({{"A", 1, 3}}, {{"x", 1, 3.2}}, 0.5);
    EXPECT_DOUBLE_EQ(r.falseAlarm, 0);
    EXPECT_NEAR(r.totalRefSpeech, 2.0 - 0.5, 0.02);
    const auto noCollar = score({{"A", 1, 3}}, {{"x", 1, 3.2}}, 0);
    EXPECT_NEAR(noCollar.falseAlarm, 0.2, 1e-9);
}

TEST(DiarizationDER, RefusesBadRequests) {
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        std::vector<DERSpeakerSegment> ref;
        double step, collar;
    } cases[] = {
        {"zero step", {{"A", 0, 1}}, 0, 0},
        {"negative step", {{"A", 0, 1}}, -0.01, 0},
        {"NaN step", {{"A", 0, 1}}, nan, 0},
        {"negative collar", {{"A", 0, 1}}, 0.01, -1},
        {"NaN time", {{"A", nan, 1}}, 0.01, 0},
        {"infinite time", {{"A", 0, inf}}, 0.01, 0},
        {"over 2^31 frames", {{"A", 0, 3e7}}, 0.01, 0},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(std::holds_alternative<DERFailure>(DiarizationDER::compute(c.ref, {}, c.step, c.collar))) << c.name;
}
