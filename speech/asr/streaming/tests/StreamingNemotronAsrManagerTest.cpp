// The English Nemotron recognizer over fake models with a small geometry
// (20 new mel frames = 3200 samples per chunk, 4 cached, 3 encoder frames).
#include "speech/asr/ASRError.h"
#include "speech/asr/streaming/StreamingNemotronAsrManager.h"
#include "speech/asr/streaming/testing/FakeNemotronModels.h"
#include "speech/asr/streaming/tests/EouTestSupport.h"

#include <cmath>

namespace brannowick {
namespace {

using namespace eou_test;
using testing::FakeNemotronKit;
using testing::kNemotronBlank;

constexpr std::size_t kChunk = 3200;

struct LoadedNemotron {
    explicit LoadedNemotron(bool withFused = false, const std::string& metadata = FakeNemotronKit::kSmallMetadata) {
        kit.writeFolder(folder.path(), withFused, metadata);
        asr.loadModels(folder.path());
    }
    TempFolder folder;
    FakeNemotronKit kit;
    StreamingNemotronAsrManager asr;
};

TEST(StreamingNemotronAsrManager, ChunkingAndFinish) {
    LoadedNemotron n;
    EXPECT_EQ(n.asr.process(silence(kChunk - 1)), "");
    EXPECT_EQ(n.asr.processedChunks(), 0);
    n.asr.appendAudio(silence(2 * kChunk + 101));
    n.asr.processBufferedAudio();
    EXPECT_EQ(n.asr.processedChunks(), 3);
    EXPECT_EQ(n.asr.bufferedSampleCount(), 100u);
    n.asr.finish();
    EXPECT_EQ(n.asr.processedChunks(), 4);
    EXPECT_EQ(n.asr.bufferedSampleCount(), 0u);

    // Two and a half chunks appended without processing: finish decodes one.
    LoadedNemotron late;
    late.asr.appendAudio(silence(kChunk * 5 / 2));
    late.asr.finish();
    EXPECT_EQ(late.asr.processedChunks(), 1);
    EXPECT_EQ(late.asr.bufferedSampleCount(), 0u);
}

TEST(StreamingNemotronAsrManager, TokensTimesAndFinishes) {
    LoadedNemotron n;
    std::vector<std::string> partials;
    n.asr.setPartialTranscriptCallback([&](const std::string& t) { partials.push_back(t); });
    n.kit.encoder->script[0] = {{5}, {6, 7}};
    n.kit.encoder->script[2] = {{}, {}, {150}};
    n.kit.encoder->script[3] = {{300}};  // no piece for 300
    n.asr.process(silence(3 * kChunk));
    EXPECT_EQ(partials, (std::vector<std::string>{"n5 n6 n7", "n5 n6 n7 n150"}));
    const auto timings = n.asr.getTokenTimings();
    ASSERT_EQ(timings.size(), 4u);
    EXPECT_EQ(timings[0].token, "\u2581n5");
    EXPECT_DOUBLE_EQ(timings[2].startTime, 1 * 0.08);
    EXPECT_DOUBLE_EQ(timings[3].startTime, (6 + 2) * 0.08);  // chunk 2, frame 2
    EXPECT_DOUBLE_EQ(timings[3].endTime, (6 + 2) * 0.08 + 0.08);
    EXPECT_FLOAT_EQ(timings[3].confidence, 1.0f);

    n.asr.appendAudio(silence(kChunk));
    const auto [text, finished] = n.asr.finishWithTokenTimings();
    EXPECT_EQ(text, "n5 n6 n7 n150");
    ASSERT_EQ(finished.size(), 5u);
    EXPECT_EQ(finished[4].token, "");
    EXPECT_EQ(n.asr.getPartialTranscript(), "");
    EXPECT_TRUE(n.asr.getTokenTimings().empty());
    // The finishing chunk emitted a token (without a piece): one more callback, same text.
    EXPECT_EQ(partials, (std::vector<std::string>{"n5 n6 n7", "n5 n6 n7 n150", "n5 n6 n7 n150"}));
}

TEST(StreamingNemotronAsrManager, TimesContinueAcrossFinishesUntilReset) {
    LoadedNemotron n;
    n.kit.encoder->script[1] = {{9}};
    n.asr.process(silence(2 * kChunk));
    n.asr.finish();
    n.kit.encoder->script[2] = {{}, {10}};
    n.asr.process(silence(kChunk));
    EXPECT_DOUBLE_EQ(n.asr.getTokenTimings().at(0).startTime, (6 + 1) * 0.08);
    int calls = 0;
    n.asr.setPartialCallback([&](const std::string&) { ++calls; });
    n.asr.reset();
    EXPECT_EQ(n.asr.absoluteFrameBase(), 0);
    n.kit.encoder->script[0] = {{11}};
    n.asr.process(silence(kChunk));
    EXPECT_DOUBLE_EQ(n.asr.getTokenTimings().at(0).startTime, 0.0);
    EXPECT_EQ(calls, 1);  // reset keeps the callback
}

TEST(StreamingNemotronAsrManager, TenSymbolsPerFrameAtMost) {
    LoadedNemotron n;
    n.kit.encoder->script[0] = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {12}};
    n.asr.process(silence(kChunk));
    EXPECT_EQ(n.asr.getPartialTranscript(), "n1 n2 n3 n4 n5 n6 n7 n8 n9 n10 n12");
    // Frame 1 started from the tenth token: its first step asked with token 10.
    const auto tokens = n.kit.decoder->tokens();
    EXPECT_EQ(tokens[10], 10);
}

TEST(StreamingNemotronAsrManager, FusedPathOnePredictionPerStep) {
    LoadedNemotron n(true);
    EXPECT_TRUE(n.asr.usesFusedDecoder());
    n.kit.encoder->script[0] = {{20, 21}};
    n.asr.process(silence(kChunk));
    EXPECT_EQ(n.asr.getPartialTranscript(), "n20 n21");
    EXPECT_EQ(n.kit.fused->predictions.load(), 3 + 2);  // frame 0: two tokens and a blank; frames 1, 2: a blank each
    EXPECT_EQ(n.kit.decoder->predictions.load(), 0);
}

TEST(StreamingNemotronAsrManager, MelWindowCarriesTheCachedFrames) {
    LoadedNemotron n;
    std::vector<float> tone(2 * kChunk);
    for (std::size_t k = 0; k < tone.size(); ++k) tone[k] = static_cast<float>(0.3 * std::sin(0.01 * static_cast<double>(k * (k % 5 + 1))));
    n.asr.process(bufferOf(tone));
    const auto windows = n.kit.encoder->windows();  // probe, chunk 0, chunk 1
    ASSERT_EQ(windows.size(), 3u);
    NemotronMelExtractor extractor(128);
    const auto first = extractor.makeMelArray(std::span<const float>(tone.data(), kChunk));  // 21 frames
    ASSERT_EQ(first.shape()[2], 21);
    for (int b = 0; b < 128; b += 31) {
        for (int c = 0; c < 4; ++c) EXPECT_EQ(windows[1][static_cast<std::size_t>(b * 24 + c)], 0.0f);  // nothing cached yet
        for (int c = 0; c < 20; ++c) EXPECT_NEAR(windows[1][static_cast<std::size_t>(b * 24 + 4 + c)], first.value(b * 21 + c), 1e-5);
        // The next window starts with the first chunk's last four frames (17..20).
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(windows[2][static_cast<std::size_t>(b * 24 + c)], first.value(b * 21 + 17 + c), 1e-5);
    }
    // The first chunk after a reset sees a cache length of 1 and the blank.
    EXPECT_EQ(n.kit.encoder->cacheLengths()[1], 1);
}

TEST(StreamingNemotronAsrManager, FailedChunkRetriesWithoutDuplicates) {
    LoadedNemotron n;
    n.kit.encoder->script[0] = {{30, 31}, {32}};
    int calls = 0;
    n.kit.decoder->beforePrediction = [&] {
        if (++calls == 4) throw ml::ModelError(ml::ModelError::Kind::predictionFailed, "decoder failed");
    };
    EXPECT_THROW(n.asr.process(silence(kChunk)), ml::ModelError);
    EXPECT_EQ(n.asr.getPartialTranscript(), "");
    EXPECT_TRUE(n.asr.getTokenTimings().empty());
    EXPECT_EQ(n.asr.processedChunks(), 0);
    EXPECT_EQ(n.asr.bufferedSampleCount(), kChunk);
    n.asr.processBufferedAudio();
    EXPECT_EQ(n.asr.getPartialTranscript(), "n30 n31 n32");
    EXPECT_EQ(n.asr.getTokenTimings().size(), 3u);
    // The retry ran on the same caches as the failed try.
    const auto lengths = n.kit.encoder->cacheLengths();
    EXPECT_EQ(lengths[lengths.size() - 1], lengths[lengths.size() - 2]);
}

TEST(StreamingNemotronAsrManager, MissingOutputs) {
    struct Case {
        const char* omitted;
        bool fromEncoder;
        const char* message;
    };
    const Case cases[] = {{"encoded", true, "ASR processing failed: Encoder failed to produce output"},
                          {"decoder_out", false, "ASR processing failed: Decoder failed"},
                          {"h_out", false, "ASR processing failed: Decoder failed"}};
    for (const auto& c : cases) {
        LoadedNemotron n;
        if (c.fromEncoder) n.kit.encoder->omitOutputs = {c.omitted};
        else n.kit.decoder->omitOutputs = {c.omitted};
        try {
            n.asr.process(silence(kChunk));
            ADD_FAILURE() << c.omitted;
        } catch (const ASRError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    LoadedNemotron wrongSize;
    wrongSize.kit.joint->logitsCount = 1024;
    EXPECT_THROW(wrongSize.asr.process(silence(kChunk)), ASRError);

    // Without cache_len_out the length stays while the other caches advance.
    LoadedNemotron noLength;
    noLength.kit.encoder->omitOutputs = {"cache_len_out"};
    noLength.kit.encoder->checkCaches = false;
    noLength.asr.process(silence(2 * kChunk));
    EXPECT_EQ(noLength.kit.encoder->cacheLengths(), (std::vector<int>{1, 1, 1}));
}

TEST(StreamingNemotronAsrManager, EncoderFramesOfZeroDecodeNothing) {
    LoadedNemotron n;
    n.kit.encoder->frames = 0;
    n.asr.process(silence(kChunk));
    EXPECT_EQ(n.asr.processedChunks(), 1);
    EXPECT_EQ(n.asr.absoluteFrameBase(), 0);
    EXPECT_EQ(n.kit.decoder->predictions.load(), 0);
}

TEST(StreamingNemotronAsrManager, LoadingProbeAndLifecycle) {
    FakeNemotronKit kit;
    TempFolder folder;
    kit.writeFolder(folder.path(), false, "");
    StreamingNemotronAsrManager asr(std::nullopt, NemotronChunkSize::ms560);
    EXPECT_EQ(asr.mlConfiguration().computeUnits, ml::ComputeUnits::cpuAndNeuralEngine);
    EXPECT_EQ(asr.getPartialTranscript(), "");
    EXPECT_THROW(asr.process(silence(10)), ASRError);
    EXPECT_EQ(asr.bufferedSampleCount(), 0u);
    asr.loadModels(folder.path());
    // Without metadata the 2240 ms geometry stays, whatever size was requested.
    EXPECT_EQ(asr.displayName(), "Nemotron 0.6B (2240ms)");
    EXPECT_EQ(asr.config(), NemotronStreamingConfig::defaults());
    EXPECT_EQ(StreamingNemotronAsrManager::repoFor(NemotronChunkSize::ms560), Repo::nemotronStreaming560);

    LoadedNemotron named(false, R"({"chunk_ms": 560, "chunk_mel_frames": 20, "total_mel_frames": 24, "pre_encode_cache": 4})");
    EXPECT_EQ(named.asr.displayName(), "Nemotron 0.6B (560ms)");

    // An encoder that answers zeros fails the probe.
    FakeNemotronKit broken;
    broken.encoder->zeroOutput = true;
    TempFolder brokenFolder;
    broken.writeFolder(brokenFolder.path());
    StreamingNemotronAsrManager failing;
    try {
        failing.loadModels(brokenFolder.path());
        ADD_FAILURE();
    } catch (const ASRError& e) {
        EXPECT_EQ(e.kind(), ASRError::Kind::encoderInstantiationFailed);
        EXPECT_EQ(std::string(e.what()).rfind("Encoder ANE program failed to instantiate: Nemotron int8 encoder returned all-zero output", 0), 0u);
    }

    asr.cleanup();
    EXPECT_THROW(asr.processBufferedAudio(), ASRError);
    EXPECT_THROW(asr.finish(), ASRError);
}

TEST(StreamingNemotronAsrManager, ProbeInput) {
    const auto mel = StreamingNemotronAsrManager::probeMel(2, 20);
    EXPECT_FLOAT_EQ(static_cast<float>(mel.value(0)), 0.1f);
    EXPECT_FLOAT_EQ(static_cast<float>(mel.value(16)), 0.26f);
    EXPECT_FLOAT_EQ(static_cast<float>(mel.value(17)), 0.1f);
}

} // namespace
} // namespace brannowick
