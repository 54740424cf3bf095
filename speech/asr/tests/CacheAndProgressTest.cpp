// The spare-array cache and the progress stream of long transcriptions.
#include "speech/asr/ASRError.h"
#include "speech/asr/MLArrayCache.h"
#include "speech/asr/ProgressEmitter.h"

#include <gtest/gtest.h>

namespace brannowick {
namespace {

using ml::MultiArrayDataType;

TEST(MLArrayCache, HandsOutSparesLastInFirstOut) {
    MLArrayCache cache;
    auto fresh = cache.getArray({1, 100}, MultiArrayDataType::Float32);
    EXPECT_EQ(fresh.strides(), (std::vector<int64_t>{112, 1})); // the aligned layout
    for (int k = 0; k < 100; ++k) ASSERT_EQ(fresh.value(k), 0.0);
    fresh.setValue(3, 7);
    cache.returnArray(fresh);
    const auto again = cache.getArray({1, 100}, MultiArrayDataType::Float32);
    EXPECT_EQ(again.rawData(), fresh.rawData());
    EXPECT_EQ(again.value(3), 7.0); // not cleared
    EXPECT_EQ(cache.spareCount({1, 100}, MultiArrayDataType::Float32), 0u);
    EXPECT_NE(cache.getArray({1, 100}, MultiArrayDataType::Int32).rawData(), fresh.rawData());
}

TEST(MLArrayCache, KeepBackLimitIsSharedAmongKeys) {
    MLArrayCache one;
    for (int k = 0; k < 101; ++k) one.returnArray(ml::MultiArray({2}, MultiArrayDataType::Float32));
    EXPECT_EQ(one.spareCount({2}, MultiArrayDataType::Float32), 100u);

    MLArrayCache four;
    for (int64_t d = 1; d <= 4; ++d) four.returnArray(ml::MultiArray({d}, MultiArrayDataType::Float32));
    for (int k = 0; k < 30; ++k) four.returnArray(ml::MultiArray({1}, MultiArrayDataType::Float32));
    EXPECT_EQ(four.spareCount({1}, MultiArrayDataType::Float32), 25u);
    four.clear();
    EXPECT_EQ(four.spareCount({1}, MultiArrayDataType::Float32), 0u);
}

TEST(MLArrayCache, PrewarmFillsEachKey) {
    struct Case {
        int pairs;
        std::size_t each;
    };
    for (const Case& c : std::vector<Case>{{1, 5}, {30, 3}, {101, 0}}) {
        MLArrayCache cache;
        std::vector<MLArrayCache::ShapeAndType> pairs;
        for (int k = 1; k <= c.pairs; ++k) pairs.push_back({{k}, MultiArrayDataType::Int32});
        cache.prewarm(pairs);
        EXPECT_EQ(cache.spareCount({1}, MultiArrayDataType::Int32), c.each) << c.pairs;
        EXPECT_EQ(cache.spareCount({static_cast<int64_t>(c.pairs)}, MultiArrayDataType::Int32), c.each) << c.pairs;
    }
    MLArrayCache cache;
    cache.returnArray(ml::MultiArray({4}, MultiArrayDataType::Float32));
    cache.returnArray(ml::MultiArray({4}, MultiArrayDataType::Float32));
    cache.prewarm({{{4}, MultiArrayDataType::Float32}, {{-1}, MultiArrayDataType::Float32}}); // the bad shape is skipped
    EXPECT_EQ(cache.spareCount({4}, MultiArrayDataType::Float32), 5u); // replaced, not added to
}

TEST(ProgressEmitter, OneOpenStreamAtATime) {
    ProgressEmitter emitter;
    emitter.report(0.4); // no stream: nothing
    const auto stream = emitter.makeStream();
    EXPECT_EQ(emitter.makeStream(), stream);
    EXPECT_TRUE(emitter.isActive());
    emitter.report(1.7);
    emitter.report(-0.2);
    emitter.report(0.4);
    emitter.complete();
    emitter.complete();
    emitter.fail(std::make_exception_ptr(ASRError::notInitialized()));
    std::vector<double> seen;
    while (auto v = stream->next()) seen.push_back(*v);
    EXPECT_EQ(seen, (std::vector<double>{0.0, 1.0, 0.0, 0.4, 1.0}));
    EXPECT_FALSE(emitter.isActive());

    const auto second = emitter.makeStream();
    EXPECT_NE(second, stream);
    emitter.fail(std::make_exception_ptr(ASRError::invalidAudioData()));
    EXPECT_EQ(second->next(), 0.0);
    EXPECT_THROW(second->next(), ASRError);
    EXPECT_TRUE(second->isFinished());
}

} // namespace
} // namespace brannowick
