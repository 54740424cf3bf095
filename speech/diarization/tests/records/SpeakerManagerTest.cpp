#include "speech/diarization/SpeakerManager.h"
#include "speech/diarization/SpeakerUtilities.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brannowick;
using namespace std::chrono_literals;

namespace {
// A unit 256-vector at cosine distance `distance` from basis vector 0.
std::vector<float> atDistance(float distance) {
    std::vector<float> v(256, 0.0f);
    const float c = 1 - distance;
    v[0] = c;
    v[1] = std::sqrt(1 - c * c);
    return v;
}
SpeakerManager defaults() { return SpeakerManager(0.7f * 1.2f, 0.7f * 0.8f, 1.0f, 2.0f); }
Speaker known(const std::string& id, std::size_t size = 256, bool permanent = false) {
    Speaker s(id, "Known " + id, std::vector<float>(size, 0.0f), 1.0f);
    s.currentEmbedding.assign(size, 0.0f);
    s.currentEmbedding[size > 5 ? 5 : 0] = 1;
    s.isPermanent = permanent;
    return s;
}
} // namespace

TEST(SpeakerManager, FirstAssignmentCreatesSpeakerOne) {
    test::LogCapture capture;
    auto db = defaults();
    const auto created = db.assignSpeaker(atDistance(0), 2.0f);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->id(), "1");
    EXPECT_EQ(created->name, "Speaker 1");
    EXPECT_EQ(created->rawEmbeddings.size(), 1u);
    EXPECT_TRUE(capture.contains("Created new speaker 1 (distance to closest: inf)"));
    EXPECT_EQ(db.nextSpeakerId(), 2);
    EXPECT_EQ(db.highestSpeakerId(), 1);

    EXPECT_FALSE(db.assignSpeaker(std::vector<float>(255, 1.0f), 5.0f));
    EXPECT_TRUE(capture.contains("Invalid embedding size: 255"));
    EXPECT_EQ(db.speakerCount(), 1u);
}

TEST(SpeakerManager, DistanceDecidesRefineAttributeOrCreate) {
    const struct {
        const char* name;
        float distance, seconds;
        std::size_t speakers;
        std::size_t raw;
        int64_t updates;
        float duration;
    } cases[] = {
        {"refines below 0.56", 0.5f, 1.0f, 1, 2, 2, 3.0f},
        {"only adds duration below 0.84", 0.7f, 1.0f, 1, 1, 1, 3.0f},
        {"too short for a new speaker", 0.9f, 0.9f, 1, 1, 1, 2.0f},
        {"creates speaker 2", 0.9f, 1.0f, 2, 1, 1, 2.0f},
    };
    for (const auto& c : cases) {
        test::LogCapture capture;
        auto db = defaults();
        db.assignSpeaker(atDistance(0), 2.0f);
        const auto result = db.assignSpeaker(atDistance(c.distance), c.seconds);
        EXPECT_EQ(db.speakerCount(), c.speakers) << c.name;
        const auto one = db.getSpeaker("1");
        EXPECT_EQ(one->rawEmbeddings.size(), c.raw) << c.name;
        EXPECT_EQ(one->updateCount, c.updates) << c.name;
        EXPECT_FLOAT_EQ(one->duration, c.duration) << c.name;
        if (c.speakers == 2) {
            EXPECT_EQ(result->id(), "2");
        }
        if (std::string(c.name) == "too short for a new speaker") {
            EXPECT_FALSE(result) << c.name;
            EXPECT_TRUE(capture.contains("Audio segment too short (0.9s) to create new speaker"));
        }
    }
}

TEST(SpeakerManager, ThresholdsOfAssignmentAndSearch) {
    auto db = defaults();
    db.assignSpeaker(atDistance(0), 2.0f);
    // A per-call threshold replaces speakerThreshold once.
    EXPECT_EQ(db.assignSpeaker(atDistance(0.5f), 1.0f, 1.0f, 0.3f)->id(), "2");
    // Speaker 2 (at 0.5 from speaker 1) is the closer one for this embedding.
    EXPECT_EQ(db.assignSpeaker(atDistance(0.3f), 1.0f)->id(), "2");

    SpeakerManager single = defaults();
    single.assignSpeaker(atDistance(0), 2.0f);
    const float exact = SpeakerUtilities::cosineDistance(atDistance(0.5f), single.getSpeaker("1")->currentEmbedding);
    const auto found = single.findSpeaker(atDistance(0.5f), exact);
    EXPECT_EQ(found.id, std::optional<std::string>("1"));  // <= for search
    EXPECT_EQ(single.assignSpeaker(atDistance(0.5f), 1.0f, 1.0f, exact)->id(), "2");  // < for assignment
    EXPECT_FALSE(defaults().findSpeaker(atDistance(0)).id);

    const auto matches = db.findMatchingSpeakers(atDistance(0.3f), 2.0f);
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].first, "2");
    EXPECT_LE(matches[0].second, matches[1].second);
}

TEST(SpeakerManager, LoadingKnownSpeakers) {
    test::LogCapture capture;
    auto db = defaults();
    db.initializeKnownSpeakers({known("alice"), known("7")}, SpeakerInitializationMode::skip, true);
    EXPECT_EQ(db.speakerCount(), 2u);
    EXPECT_EQ(db.highestSpeakerId(), 7);
    EXPECT_EQ(db.nextSpeakerId(), 8);
    EXPECT_TRUE(capture.contains("Initialized known speaker: alice with 0 raw embeddings"));
    EXPECT_TRUE(capture.contains("Initialized with 2 known speakers, next ID will be: 8"));

    Speaker replacement = known("7");
    replacement.name = "Replacement";
    db.initializeKnownSpeakers({replacement}, SpeakerInitializationMode::skip, true);
    EXPECT_TRUE(capture.contains("Speaker 7 is already initialized. Skipping new speaker."));
    EXPECT_EQ(db.getSpeaker("7")->name, "Known 7");

    db.initializeKnownSpeakers({known("wide", 512)}, SpeakerInitializationMode::skip, true);
    EXPECT_TRUE(capture.contains("Skipping speaker wide - invalid embedding size: 512"));
    EXPECT_FALSE(db.hasSpeaker("wide"));
}

TEST(SpeakerManager, LoadModesRespectPermanence) {
    const struct {
        SpeakerInitializationMode mode;
        bool preserve;
        bool permanent;
        const char* expectedName;
        const char* line;
    } cases[] = {
        {SpeakerInitializationMode::merge, true, true, "Known 3",
         "Failed to merge Speaker 3 into Speaker 3 because the existing speaker is permanent. Skipping"},
        {SpeakerInitializationMode::merge, false, true, "New", "Speaker 3 is already initialized. Merging with old speaker."},
        {SpeakerInitializationMode::overwrite, true, true, "Known 3",
         "Failed to overwrite Speaker 3 because it is permanent. Skipping"},
        {SpeakerInitializationMode::overwrite, true, false, "New",
         "Speaker 3 is already initialized. Overwriting old speaker."},
        {SpeakerInitializationMode::reset, true, true, "Known 3",
         "Failed to overwrite Speaker 3 because it is permanent. Skipping"},
        {SpeakerInitializationMode::reset, false, true, "New", "Initialized known speaker: 3"},
    };
    for (const auto& c : cases) {
        test::LogCapture capture;
        auto db = defaults();
        db.upsertSpeaker(known("3", 256, c.permanent));
        db.upsertSpeaker(known("9", 256, false));
        Speaker incoming = known("3");
        incoming.name = "New";
        db.initializeKnownSpeakers({incoming}, c.mode, c.preserve);
        EXPECT_EQ(db.getSpeaker("3")->name, c.expectedName) << static_cast<int>(c.mode);
        EXPECT_TRUE(capture.contains(c.line)) << c.line;
        // Only a reset drops the non-permanent 9.
        EXPECT_EQ(db.hasSpeaker("9"), c.mode != SpeakerInitializationMode::reset) << static_cast<int>(c.mode);
    }
}

TEST(SpeakerManager, NoIdIsReusedAfterALoad) {
    auto db = defaults();
    db.assignSpeaker(atDistance(0), 2.0f);  // "1"
    db.upsertSpeaker(known("2"));
    // A load of only "1" sets next = 2, yet "2" is still in the database.
    db.initializeKnownSpeakers({known("1")}, SpeakerInitializationMode::overwrite, false);
    EXPECT_EQ(db.nextSpeakerId(), 2);
    std::vector<float> far(256, 0.0f);
    far[100] = 1;
    const auto created = db.assignSpeaker(far, 3.0f);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->id(), "3");
    EXPECT_EQ(db.getSpeaker("2")->name, "Known 2");
    EXPECT_EQ(db.speakerCount(), 3u);
}

TEST(SpeakerManager, ResetPermanenceAndRemoval) {
    test::LogCapture capture;
    auto db = defaults();
    for (const char* id : {"3", "5", "9"}) db.upsertSpeaker(known(id));
    db.makeSpeakerPermanent("3");
    db.makeSpeakerPermanent("9");
    db.makeSpeakerPermanent("404");
    EXPECT_TRUE(capture.contains("Failed to mark speaker 404 as permanent (speaker not found)."));
    EXPECT_EQ(db.permanentSpeakerIds(), (std::vector<std::string>{"3", "9"}));
    db.reset(true);
    EXPECT_EQ(db.speakerIds(), (std::vector<std::string>{"3", "9"}));
    EXPECT_EQ(db.highestSpeakerId(), 9);
    EXPECT_EQ(db.nextSpeakerId(), 10);

    db.removeSpeaker("3", true);
    EXPECT_TRUE(capture.contains("Failed to remove speaker: 3 (Speaker is permanent)"));
    db.removeSpeaker("3", false);
    EXPECT_FALSE(db.hasSpeaker("3"));
    db.removeSpeaker("404", false);
    EXPECT_TRUE(capture.contains("Failed to remove speaker: 404 (Speaker not found)"));

    db.revokePermanence("9");
    EXPECT_TRUE(db.permanentSpeakerIds().empty());
    db.reset(false);
    EXPECT_EQ(db.speakerCount(), 0u);
    EXPECT_EQ(db.nextSpeakerId(), 1);
}

TEST(SpeakerManager, InactivityAndPredicateRemoval) {
    auto db = defaults();
    db.upsertSpeaker("old", std::nullopt, std::vector<float>(256, 1.0f), 1, {}, 1, Date{}, Date{} + 1s, false);
    db.upsertSpeaker("kept", std::nullopt, std::vector<float>(256, 1.0f), 1, {}, 1, Date{}, Date{} + 1s, true);
    db.removeSpeakersInactive(0.0);
    EXPECT_EQ(db.speakerIds(), (std::vector<std::string>{"kept"}));
    db.removeSpeakers([](const Speaker&) { return true; });
    EXPECT_TRUE(db.hasSpeaker("kept"));
    db.removeSpeakers([](const Speaker&) { return true; }, false);
    EXPECT_EQ(db.speakerCount(), 0u);
}

TEST(SpeakerManager, MergingAndMergeablePairs) {
    auto db = defaults();
    db.upsertSpeaker(known("1"));
    db.upsertSpeaker(known("2", 256, true));
    const auto pairs = db.findMergeablePairs();
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0], (SpeakerManager::MergePair{"1", "2"}));

    db.mergeSpeaker("2", "1", std::nullopt, true);
    EXPECT_TRUE(db.hasSpeaker("2"));
    db.mergeSpeaker("2", "1", "Merged", false);
    EXPECT_FALSE(db.hasSpeaker("2"));
    EXPECT_EQ(db.getSpeaker("1")->name, "Merged");
    db.mergeSpeaker("1", "1");
    db.mergeSpeaker("1", "404");
    EXPECT_TRUE(db.hasSpeaker("1"));
}

TEST(SpeakerManager, UpsertAndListsOrder) {
    auto db = defaults();
    for (const char* id : {"1", "2", "10"}) db.upsertSpeaker(known(id));
    EXPECT_EQ(db.speakerIds(), (std::vector<std::string>{"1", "10", "2"}));
    EXPECT_EQ(db.getSpeakerList()[2].id(), "10");  // insertion order
    db.upsertSpeaker(known("12"));
    EXPECT_EQ(db.nextSpeakerId(), 13);
    db.makeSpeakerPermanent("12");
    db.upsertSpeaker(known("12", 256, false));
    EXPECT_TRUE(db.getSpeaker("12")->isPermanent);
}

TEST(SpeakerManager, SegmentReassignment) {
    test::LogCapture capture;
    auto db = defaults();
    db.assignSpeaker(atDistance(0), 2.0f);
    const Uuid segment = db.getSpeaker("1")->rawEmbeddings[0].segmentId;
    EXPECT_FALSE(db.reassignSegment(segment, "1", "404"));
    EXPECT_TRUE(capture.contains("One or both speakers not found: from=1, to=404"));
    db.upsertSpeaker(known("2"));
    const Uuid stranger = Uuid::random();
    EXPECT_FALSE(db.reassignSegment(stranger, "1", "2"));
    EXPECT_TRUE(capture.contains("Segment " + stranger.text() + " not found in speaker 1"));
    EXPECT_TRUE(db.reassignSegment(segment, "1", "2"));
    EXPECT_TRUE(db.getSpeaker("1")->rawEmbeddings.empty());
    EXPECT_EQ(db.getSpeaker("2")->rawEmbeddings.size(), 1u);
    // Within one speaker the entry moves, never doubles.
    EXPECT_TRUE(db.reassignSegment(segment, "2", "2"));
    EXPECT_EQ(db.getSpeaker("2")->rawEmbeddings.size(), 1u);
}

TEST(SpeakerManager, GlobalStats) {
    test::LogCapture capture;
    auto db = defaults();
    const auto empty = db.getGlobalSpeakerStats();
    EXPECT_EQ(empty.totalSpeakers, 0);
    EXPECT_TRUE(capture.log().entries().empty());
    db.upsertSpeaker("a", std::nullopt, std::vector<float>(256, 1.0f), 1.5f, {}, 5, {}, {}, false);
    db.upsertSpeaker("b", std::nullopt, std::vector<float>(256, 1.0f), 2.0f, {}, 30, {}, {}, false);
    const auto stats = db.getGlobalSpeakerStats();
    EXPECT_EQ(stats.totalSpeakers, 2);
    EXPECT_FLOAT_EQ(stats.totalDuration, 3.5f);
    EXPECT_FLOAT_EQ(stats.averageConfidence, 1.0f);
    EXPECT_EQ(stats.speakersWithHistory, 0);
    EXPECT_TRUE(capture.contains("Global stats - Speakers: 2, Duration: 3.5s, Avg confidence: 1.75, With history: 0"));
}
