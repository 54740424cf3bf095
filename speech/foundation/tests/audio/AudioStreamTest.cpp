#include "speech/foundation/AudioStream.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <numeric>

using namespace brannowick;
using Chunking = AudioStreamChunkingStrategy;
using Startup = AudioStreamStartupStrategy;

namespace {

struct Collected {
    std::vector<std::vector<float>> chunks;
    std::vector<double> starts;
    AudioStream::Consumer consumer() {
        return [this](std::vector<float> c, double s) {
            chunks.push_back(std::move(c));
            starts.push_back(s);
        };
    }
};

std::vector<float> ramp(int n, float from = 1.0f) {
    std::vector<float> v(n);
    std::iota(v.begin(), v.end(), from);
    return v;
}

} // namespace

TEST(AudioStream, StartupStrategiesWithFixedSkip) {
    struct Case { Startup startup; int written; std::vector<std::size_t> sizes; std::vector<double> starts; int zeros; };
    const Case cases[] = {
        {Startup::waitForFullChunk, 24000, {16000, 16000}, {0.0, 0.5}, 0},
        {Startup::startSilent, 8000, {16000}, {-0.5}, 8000},
        {Startup::rampUpChunkSize, 24000, {8000, 16000, 16000}, {0.0, 0.0, 0.5}, 0},
        // 24000 samples after the silence overflow the buffer: the silence goes first.
        {Startup::startSilent, 24000, {16000, 16000}, {0.0, 0.5}, 0},
    };
    for (const auto& c : cases) {
        AudioStream stream(1.0, 0.5, 0.0, Chunking::useFixedSkip, c.startup, 16000);
        Collected got;
        stream.bind(got.consumer());
        stream.write(ramp(c.written));
        ASSERT_EQ(got.chunks.size(), c.sizes.size());
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            EXPECT_EQ(got.chunks[i].size(), c.sizes[i]);
            EXPECT_DOUBLE_EQ(got.starts[i], c.starts[i]);
        }
        EXPECT_EQ(got.chunks[0][c.zeros], 1.0f);
        if (c.zeros) {
            EXPECT_EQ(got.chunks[0][c.zeros - 1], 0.0f);
        }
        EXPECT_FALSE(stream.hasNewChunk());
    }
}

TEST(AudioStream, MostRecentSkipsTheBacklog) {
    for (int blocks : {1, 4}) {
        AudioStream stream(1.0, 0.5, 0.0, Chunking::useMostRecent, Startup::waitForFullChunk, 16000, 2.0);
        const auto all = ramp(40000);
        for (int b = 0; b < blocks; ++b)
            stream.write(std::span<const float>(all).subspan(b * 40000 / blocks, 40000 / blocks));
        auto chunk = stream.readChunk();
        ASSERT_TRUE(chunk);
        EXPECT_EQ(chunk->first.size(), 16000u);
        EXPECT_EQ(chunk->first.front(), 24001.0f);
        EXPECT_DOUBLE_EQ(chunk->second, 1.5);
        EXPECT_FALSE(stream.readChunk());
        stream.write(ramp(7999));
        EXPECT_FALSE(stream.hasNewChunk());
        stream.write(ramp(1));
        EXPECT_TRUE(stream.hasNewChunk());
    }
}

TEST(AudioStream, InvalidSizesAreRefusedInOrder) {
    struct Case { double duration; std::optional<double> skip; std::optional<double> capacity; AudioStreamError::Kind kind; };
    const Case cases[] = {
        {1.0, 0.0, std::nullopt, AudioStreamError::Kind::invalidChunkSkip},
        {1.0, 1.5, std::nullopt, AudioStreamError::Kind::invalidChunkSkip},
        {1.0, 0.5, 0.5, AudioStreamError::Kind::bufferTooSmall},
        {0.00001, std::nullopt, std::nullopt, AudioStreamError::Kind::invalidChunkDuration},
        {0.00001, 0.0, 0.0, AudioStreamError::Kind::invalidChunkDuration},
    };
    for (const auto& c : cases) {
        try {
            AudioStream(c.duration, c.skip, 0.0, Chunking::useFixedSkip, Startup::waitForFullChunk, 16000, c.capacity);
            ADD_FAILURE() << c.duration;
        } catch (const AudioStreamError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.duration;
        }
    }
    EXPECT_NO_THROW(AudioStream(1.0, 1.0));
}

TEST(AudioStream, EndTimesInsertSilenceOrOverwrite) {
    AudioStream gap(1.0, 1.0, 0.0, Chunking::useFixedSkip, Startup::waitForFullChunk, 16000, 2.0);
    gap.write(std::vector<float>(8000, 1.0f));
    gap.write(std::vector<float>(6400, 2.0f), 1.0);  // expected end 0.9 s
    auto chunk = gap.readChunk();
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->first[7999], 1.0f);
    EXPECT_EQ(chunk->first[8000], 0.0f);
    EXPECT_EQ(chunk->first[9599], 0.0f);
    EXPECT_EQ(chunk->first[9600], 2.0f);

    AudioStream overlap(1.0, 1.0, 0.0, Chunking::useFixedSkip, Startup::waitForFullChunk, 16000, 2.0);
    overlap.write(std::vector<float>(16000, 1.0f));
    overlap.write(std::vector<float>(3200, 2.0f), 1.1);  // expected end 1.2 s: overwrite 1600
    chunk = overlap.readChunk();
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->first[14399], 1.0f);
    EXPECT_EQ(chunk->first[14400], 2.0f);
    EXPECT_FALSE(overlap.hasNewChunk());
    overlap.write(std::vector<float>(0), 9.0);  // an empty block changes nothing
    EXPECT_FALSE(overlap.hasNewChunk());
}

TEST(AudioStream, UnbindingInsideTheConsumerStopsDelivery) {
    AudioStream stream(1.0, 0.5, 0.0, Chunking::useFixedSkip, Startup::waitForFullChunk, 16000);
    int calls = 0;
    stream.bind([&](std::vector<float>, double) {
        ++calls;
        stream.unbind();
    });
    stream.write(ramp(24000));
    EXPECT_EQ(calls, 1);
    auto rest = stream.readChunk();
    ASSERT_TRUE(rest);
    EXPECT_DOUBLE_EQ(rest->second, 0.5);
    auto asCount = stream.readChunk<std::deque<float>>([](std::deque<float> c, double) { return c.size(); });
    EXPECT_FALSE(asCount);
}

TEST(AudioStream, ConsumerFailuresReachTheWriterAndKeepChunks) {
    AudioStream stream(1.0, 0.5, 0.0, Chunking::useFixedSkip, Startup::waitForFullChunk, 16000);
    stream.bind([](std::vector<float>, double) { throw std::runtime_error("consumer failed"); });
    EXPECT_THROW(stream.write(ramp(24000)), std::runtime_error);
    stream.unbind();
    EXPECT_TRUE(stream.hasNewChunk());  // the second chunk was not taken
}

TEST(AudioStream, BuffersAreConvertedToTheStreamRate) {
    AudioStream stream(0.5, std::nullopt, 0.0, Chunking::useFixedSkip, Startup::waitForFullChunk, 16000);
    auto stereo = *AudioPCMBuffer::make(*AudioFormat::make(48000, 2), 48000);
    stereo.setFrameLength(48000);
    for (uint32_t i = 0; i < 48000; ++i) {
        stereo.floatChannel(0)[i] = 0.2f;
        stereo.floatChannel(1)[i] = 0.4f;
    }
    Collected got;
    stream.bindCollection<std::deque<float>>([&](std::deque<float> c, double s) { got.consumer()(std::vector<float>(c.begin(), c.end()), s); });
    stream.write(stereo);
    ASSERT_EQ(got.chunks.size(), 2u);
    EXPECT_NEAR(got.chunks[0][4000], 0.3f, 1e-3f);
    SampleBuffer broken;
    EXPECT_THROW(stream.write(broken), AudioConverterError);
}

TEST(AudioStream, AsynchronousConsumersGetEveryChunk) {
    std::mutex m;
    std::condition_variable cv;
    std::vector<double> starts;
    {
        AudioStream stream(1.0, 0.5, 0.0, Chunking::useFixedSkip, Startup::waitForFullChunk, 16000);
        stream.bindAsync([&](std::vector<float> c, double s) {
            EXPECT_EQ(c.size(), 16000u);
            std::lock_guard lock(m);
            starts.push_back(s);
            cv.notify_all();
        });
        stream.write(ramp(24000));
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return starts.size() == 2; }));
    }
    std::sort(starts.begin(), starts.end());
    EXPECT_EQ(starts, (std::vector<double>{0.0, 0.5}));
}
