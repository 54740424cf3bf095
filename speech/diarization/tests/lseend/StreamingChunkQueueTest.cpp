#include "speech/diarization/lseend/LSEENDError.h"
#include "speech/diarization/lseend/LSEENDMetadata.h"
#include "speech/diarization/lseend/StreamingChunkQueue.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <numeric>
#include <stdexcept>

using namespace brannowick;

namespace {
std::vector<float> ramp(std::size_t n, float from = 1) {
    std::vector<float> v(n);
    std::iota(v.begin(), v.end(), from);
    return v;
}
} // namespace

TEST(StreamingChunkQueue, AudioWindowsOfTheLsEendFrontEnd) {
    // hop 160, nFFT 512, subsampling 10, chunk 10: 16000-sample chunks, 352 samples of overlap.
    StreamingChunkQueue audio(160 * 10 * 10, 256, 256 - 160, 1);
    EXPECT_EQ(audio.chunkFloats(), 16000);
    EXPECT_EQ(audio.contextFloats(), 352);
    EXPECT_EQ(audio.readyChunks(), 0);
    audio.append(ramp(16095));
    EXPECT_FALSE(audio.hasChunk());  // the 256 leading zeros count towards the first window
    audio.append(ramp(1, 16096));
    ASSERT_TRUE(audio.hasChunk());
    const auto window = audio.popNextChunk();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->size(), 16352u);
    EXPECT_EQ((*window)[255], 0.0f);
    EXPECT_EQ((*window)[256], 1.0f);
    EXPECT_FALSE(audio.popNextChunk());
    EXPECT_EQ(audio.unreadFloats(), 352);
}

TEST(StreamingChunkQueue, MelWindowsOverlapByTheirContext) {
    // 8 mel bands, chunk 100 frames, context 7 left and 7 - 10 + 1 = -2 right: windows of 105 frames.
    StreamingChunkQueue mel(100, 7, -2, 8);
    EXPECT_EQ(mel.paddedChunkFloats(), 105 * 8);
    mel.append(ramp(8 * 300));
    EXPECT_EQ(mel.readyChunks(), 3);
    const auto first = mel.popNextChunk();
    const auto second = mel.popNextChunk();
    ASSERT_TRUE(first && second);
    // Consecutive windows share 5 frames.
    for (int i = 0; i < 5 * 8; ++i) EXPECT_EQ((*second)[static_cast<std::size_t>(i)], (*first)[static_cast<std::size_t>(100 * 8 + i)]);
}

TEST(StreamingChunkQueue, PopAllMatchesPoppingOneByOne) {
    StreamingChunkQueue all(4, 2, 1, 1), single(4, 2, 1, 1);
    all.append(ramp(15));
    single.append(ramp(15));
    const auto whole = all.popAllChunks();
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), 3u * 4 + 3);
    std::vector<float> stitched;
    while (auto w = single.popNextChunk()) stitched.insert(stitched.end(), w->begin(), w->begin() + 4);
    EXPECT_EQ(std::vector<float>(whole->begin(), whole->begin() + 12), stitched);
    EXPECT_EQ(all.unreadFloats(), single.unreadFloats());
}

TEST(StreamingChunkQueue, ManySmallAppendsKeepTheSameWindows) {
    StreamingChunkQueue big(50, 3, 2, 2), small(50, 3, 2, 2);
    const auto values = ramp(2 * 1000);
    big.append(values);
    for (std::size_t i = 0; i < values.size(); i += 7)
        small.append(std::span<const float>(values).subspan(i, std::min<std::size_t>(7, values.size() - i)));
    for (;;) {
        const auto a = big.popNextChunk();
        const auto b = small.popNextChunk();
        ASSERT_EQ(a.has_value(), b.has_value());
        if (!a) break;
        EXPECT_TRUE(std::equal(a->begin(), a->end(), b->begin()));
    }
    small.reset();
    EXPECT_EQ(small.unreadFloats(), 6);
    small.appendRepeating(103, 1.0f);
    EXPECT_EQ(small.readyChunks(), 0);
    small.appendRepeating(1, 1.0f);
    EXPECT_EQ(small.readyChunks(), 1);
}

TEST(StreamingChunkQueue, RefusesSizesItCannotWorkWith) {
    EXPECT_THROW(StreamingChunkQueue(0, 1, 1, 1), std::invalid_argument);
    EXPECT_THROW(StreamingChunkQueue(1, 1, 1, 0), std::invalid_argument);
    EXPECT_THROW(StreamingChunkQueue(1, -1, 1, 1), std::invalid_argument);
    EXPECT_THROW(StreamingChunkQueue(1, 1, -2, 1), std::invalid_argument);
}

TEST(LSEENDMetadata, DerivedSizesAndSnakeCaseKeys) {
    LSEENDMetadata m;
    for (auto [win, fft] : {std::pair{400, 512}, {512, 512}, {513, 1024}, {1, 1}, {0, 0}, {-3, 0}}) {
        m.winLength = win;
        EXPECT_EQ(m.nFFT(), fft) << win;
    }
    m.chunkSize = 10;
    m.subsampling = 10;
    m.contextSize = 7;
    EXPECT_EQ(m.melFrames(), 105);

    const std::string snake = R"({"chunk_size": 10, "frame_duration_seconds": 0.1, "max_speakers": 4, "sample_rate": 8000,
        "max_nspks": 5, "hop_length": 80, "win_length": 200, "n_mels": 23, "context_size": 7, "subsampling": 10,
        "conv_delay": 9, "n_units": 256, "n_heads": 4, "enc_n_layers": 4, "dec_n_layers": 2, "conv_kernel_size": 15})";
    const auto decoded = LSEENDMetadata::fromJson(snake);
    EXPECT_EQ(decoded.nMels, 23);
    EXPECT_EQ(decoded.encNLayers, 4);
    EXPECT_EQ(decoded.headDim(), 64);
    EXPECT_FLOAT_EQ(decoded.frameDurationSeconds, 0.1f);
    EXPECT_EQ(nlohmann::json(decoded).get<LSEENDMetadata>(), decoded);
    EXPECT_EQ(camelCaseKey("_private_key_"), "_privateKey_");
    EXPECT_EQ(camelCaseKey("nMels"), "nMels");

    auto missing = nlohmann::json::parse(snake);
    missing.erase("n_mels");
    EXPECT_THROW(LSEENDMetadata::fromJson(missing.dump()), nlohmann::json::exception);
    EXPECT_EQ(LSEENDError::invalidInputSize("Input size mismatch: new=3 expected=4").what(),
              std::string("Input size mismatch: new=3 expected=4"));
}
