#include "speech/diarization/Speaker.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <numeric>

using namespace brannowick;
using namespace std::chrono_literals;

namespace {
std::vector<float> basis(std::size_t n, std::size_t at, float value = 1.0f) {
    std::vector<float> v(n, 0.0f);
    v[at] = value;
    return v;
}
float norm(const std::vector<float>& v) { return std::sqrt(std::inner_product(v.begin(), v.end(), v.begin(), 0.0f)); }
} // namespace

TEST(Speaker, CreationFillsIdNameAndNormalises) {
    const Speaker anonymous;
    EXPECT_TRUE(Uuid::parse(anonymous.id()));
    EXPECT_EQ(anonymous.name, anonymous.id());
    EXPECT_EQ(anonymous.id(), Uuid::parse(anonymous.id())->text());  // upper-case form

    const Speaker alice(std::nullopt, "Alice", {3, 4}, 2.0f);
    EXPECT_EQ(alice.name, "Alice");
    EXPECT_NE(alice.id(), "Alice");
    EXPECT_FLOAT_EQ(alice.currentEmbedding[0], 0.6f);
    EXPECT_EQ(alice.updateCount, 1);
    EXPECT_TRUE(alice.rawEmbeddings.empty());
    EXPECT_EQ(alice.createdAt, alice.updatedAt);
}

TEST(Speaker, UnusableRawEmbeddingsChangeNothing) {
    Speaker s("1", "One", basis(4, 0), 1.0f, Date{}, Date{});
    s.addRawEmbedding(RawEmbedding(Uuid::random(), {0, 0, 0, 0}, Date{}));
    RawEmbedding small(Uuid::random(), {1, 0, 0, 0}, Date{});
    small.embedding = {0.05f, 0.05f, 0, 0};  // squares sum to 0.005
    s.addRawEmbedding(small);
    EXPECT_TRUE(s.rawEmbeddings.empty());
    EXPECT_EQ(s.updatedAt, Date{});
}

TEST(Speaker, KeepsTheFiftyLatestRawEmbeddings) {
    Speaker s("1");
    std::vector<Uuid> ids;
    for (int i = 0; i < 51; ++i) {
        ids.push_back(Uuid::random());
        s.addRawEmbedding(RawEmbedding(ids.back(), basis(8, static_cast<std::size_t>(i % 8)), Date{} + i * 1s));
    }
    ASSERT_EQ(s.rawEmbeddings.size(), 50u);
    EXPECT_EQ(s.rawEmbeddings.front().segmentId, ids[1]);
    EXPECT_EQ(s.rawEmbeddings.back().segmentId, ids[50]);
}

TEST(Speaker, MeanSkipsVectorsOfAnotherLength) {
    Speaker s("1");
    s.addRawEmbedding(RawEmbedding(Uuid::random(), basis(256, 0), Date{}));
    s.addRawEmbedding(RawEmbedding(Uuid::random(), basis(128, 1), Date{}));
    s.addRawEmbedding(RawEmbedding(Uuid::random(), basis(256, 2), Date{}));
    ASSERT_EQ(s.currentEmbedding.size(), 256u);
    EXPECT_FLOAT_EQ(s.currentEmbedding[0], 1 / std::sqrt(2.0f));
    EXPECT_FLOAT_EQ(s.currentEmbedding[1], 0.0f);
    EXPECT_FLOAT_EQ(s.currentEmbedding[2], 1 / std::sqrt(2.0f));
}

TEST(Speaker, RefinementWeighsTheSegmentIn) {
    Speaker s("1", std::nullopt, basis(4, 0), 1.0f);
    s.updateMainEmbedding(2.0f, {0, 5, 0, 0}, Uuid::random(), 0.9f);
    ASSERT_EQ(s.rawEmbeddings.size(), 1u);
    EXPECT_EQ(s.currentEmbedding, basis(4, 1));  // mean of one raw, then blended with itself
    EXPECT_FLOAT_EQ(s.duration, 3.0f);
    EXPECT_EQ(s.updateCount, 2);

    s.updateMainEmbedding(2.0f, {0, 0, 0, 0}, Uuid::random(), 0.9f);
    EXPECT_FLOAT_EQ(s.duration, 3.0f);
    EXPECT_EQ(s.updateCount, 2);

    s.updateMainEmbedding(1.0f, {1, 0, 0, 0}, Uuid::random(), 0.9f);
    // mean (0.707, 0.707) blended 0.9 with (1, 0), normalised.
    const float m = 1 / std::sqrt(2.0f);
    const float x = 0.9f * m + 0.1f, y = 0.9f * m;
    EXPECT_NEAR(s.currentEmbedding[0], x / std::hypot(x, y), 1e-6);
    EXPECT_NEAR(norm(s.currentEmbedding), 1.0f, 1e-6);
}

TEST(Speaker, MergeKeepsNewestFiftyOrBothListsInOrder) {
    struct Case {
        int mine, theirs;
        std::size_t kept;
    };
    for (const Case c : {Case{30, 30, 50}, Case{20, 10, 30}}) {
        Speaker a("a", "A"), b("b", "B");
        a.duration = 1;
        b.duration = 2;
        b.updateCount = 4;
        // a's entries are older (timestamps 0..), b's newer (1000..).
        for (int i = 0; i < c.mine; ++i) a.rawEmbeddings.emplace_back(Uuid::random(), basis(4, 0), Date{} + i * 1s);
        for (int i = 0; i < c.theirs; ++i)
            b.rawEmbeddings.emplace_back(Uuid::random(), basis(4, 1), Date{} + (1000 + i) * 1s);
        a.mergeWith(b);
        ASSERT_EQ(a.rawEmbeddings.size(), c.kept);
        EXPECT_EQ(a.name, "A");
        EXPECT_FLOAT_EQ(a.duration, 3.0f);
        EXPECT_EQ(a.updateCount, 5);
        if (c.kept == 50) {
            EXPECT_EQ(a.rawEmbeddings.front().timestamp, Date{} + 1029s);  // newest first
            EXPECT_EQ(a.rawEmbeddings.back().timestamp, Date{} + 10s);
        } else {
            EXPECT_EQ(a.rawEmbeddings.front().timestamp, Date{});  // receiving speaker's first
            EXPECT_EQ(a.rawEmbeddings.back().timestamp, Date{} + 1009s);
        }
    }
    Speaker a("a", "A"), b("b", "B");
    a.mergeWith(b, "Renamed");
    EXPECT_EQ(a.name, "Renamed");
}

TEST(Speaker, RemovingRawEmbeddings) {
    Speaker s("1", std::nullopt, basis(4, 3));
    const auto id = Uuid::random();
    s.addRawEmbedding(RawEmbedding(id, basis(4, 0), Date{}));
    EXPECT_FALSE(s.removeRawEmbedding(Uuid::random()));
    const auto removed = s.removeRawEmbedding(id);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->segmentId, id);
    EXPECT_TRUE(s.rawEmbeddings.empty());
    EXPECT_EQ(s.currentEmbedding, basis(4, 0));  // unchanged by removing the last one
}

TEST(Speaker, IdentityAndFrozenIds) {
    EXPECT_EQ(Speaker("7", "A"), Speaker("7", "B"));
    EXPECT_EQ(std::hash<Speaker>{}(Speaker("7", "A")), std::hash<Speaker>{}(Speaker("7", "B")));

    const struct {
        const char* id;
        std::optional<int64_t> number;
    } cases[] = {{"12", 12},
                 {"+12", 12},
                 {"007", 7},
                 {"-3", -3},
                 {"-9223372036854775808", INT64_MIN},
                 {" 12", std::nullopt},
                 {"12a", std::nullopt},
                 {"Bob", std::nullopt},
                 {"", std::nullopt},
                 {"+", std::nullopt},
                 {"9223372036854775808", std::nullopt}};
    for (const auto& c : cases) {
        EXPECT_EQ(decimalSpeakerId(c.id), c.number) << c.id;
        const auto frozen = Speaker(std::string(c.id)).toSendable();
        if (c.number) {
            EXPECT_EQ(frozen.id, *c.number) << c.id;
        } else {
            EXPECT_GE(frozen.id, 0) << c.id;
            EXPECT_EQ(frozen.id, Speaker(std::string(c.id)).toSendable().id) << c.id;
        }
    }
}

TEST(SendableSpeaker, EqualityAndLabel) {
    const SendableSpeaker a(3, "", 0, {}, Date{}, Date{});
    const SendableSpeaker b(3, "Bob", 0, {}, Date{}, Date{});
    EXPECT_FALSE(a == b);
    EXPECT_EQ(std::hash<SendableSpeaker>{}(a), std::hash<SendableSpeaker>{}(b));
    EXPECT_EQ(a.label(), "Speaker #3");
    EXPECT_EQ(b.label(), "Bob");
}

TEST(Speaker, EncodesAndDecodesAsStored) {
    Speaker s("5", "Five", basis(4, 0), 2.5f, Date{} + 10s, Date{} + 20s, true);
    s.addRawEmbedding(RawEmbedding(Uuid::random(), basis(4, 1), Date{} + 30s));
    s.updateCount = 9;
    nlohmann::json j = s;
    for (const char* key : {"id", "name", "currentEmbedding", "duration", "createdAt", "updatedAt", "updateCount",
                            "rawEmbeddings", "isPermanent"})
        EXPECT_TRUE(j.contains(key)) << key;
    // Decoding takes values as stored: an unnormalised embedding stays so.
    j["currentEmbedding"] = std::vector<float>{2, 0, 0, 0};
    const auto back = j.get<Speaker>();
    EXPECT_EQ(back.id(), "5");
    EXPECT_EQ(back.currentEmbedding, (std::vector<float>{2, 0, 0, 0}));
    EXPECT_EQ(back.updateCount, 9);
    EXPECT_TRUE(back.isPermanent);
    EXPECT_EQ(back.createdAt, Date{} + 10s);
    ASSERT_EQ(back.rawEmbeddings.size(), 1u);
    EXPECT_EQ(back.rawEmbeddings[0].segmentId, s.rawEmbeddings[0].segmentId);
    EXPECT_EQ(back.rawEmbeddings[0].timestamp, Date{} + 30s);

    j.erase("isPermanent");
    EXPECT_THROW(j.get<Speaker>(), nlohmann::json::exception);
}
