// The end-of-utterance recognizer over fake models: chunk stepping, the
// debounced end-of-utterance rule, finishing, resets, the fused switch,
// failures that keep the chunk for a retry, and the application's road.
#include "speech/asr/ASRError.h"
#include "speech/asr/streaming/tests/EouTestSupport.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <fstream>
#include <numbers>

namespace brannowick {
namespace {

using namespace eou_test;
using testing::FrameCodes;
using testing::kStreamingBlank;
using testing::kStreamingEou;

TEST(StreamingEouAsrManager, ChunkWindowAdvancesByTheShift) {
    LoadedEou e;
    e.asr.process(silence(2559));
    EXPECT_EQ(e.asr.processedChunks(), 0);
    e.asr.process(silence(1));
    EXPECT_EQ(e.asr.processedChunks(), 1);
    EXPECT_EQ(e.asr.bufferedSampleCount(), 1280u);

    LoadedEou four;
    EXPECT_EQ(four.asr.process(silence(64000)), "");
    EXPECT_EQ(four.asr.processedChunks(), 49);
    EXPECT_EQ(four.asr.bufferedSampleCount(), 1280u);
    // Each chunk saw the previous chunk's caches and 17 mel frames.
    const auto chunks = four.kit.encoder->chunksSeen();
    ASSERT_EQ(chunks.size(), 49u);
    for (int k = 0; k < 49; ++k) EXPECT_EQ(chunks[static_cast<std::size_t>(k)], k);
    EXPECT_EQ(four.kit.encoder->audioLengths().front(), 17);

    // The larger sizes: 320 ms advances by 5120, 1280 ms does not overlap.
    LoadedEou mid(StreamingChunkSize::ms320);
    mid.asr.process(silence(10080 + 5120));
    EXPECT_EQ(mid.asr.processedChunks(), 2);
    EXPECT_EQ(mid.asr.bufferedSampleCount(), 10080u - 5120u);
    EXPECT_EQ(mid.kit.encoder->audioLengths().front(), 64);
    LoadedEou big(StreamingChunkSize::ms1280);
    big.asr.process(silence(20480 * 2 + 5));
    EXPECT_EQ(big.asr.processedChunks(), 2);
    EXPECT_EQ(big.asr.bufferedSampleCount(), 5u);
}

TEST(StreamingEouAsrManager, ConvertsOtherFormats) {
    LoadedEou e;
    const std::vector<float> tone(4800, 0.25f);  // 100 ms at 48 kHz
    e.asr.process(bufferOf(tone, 48000));
    EXPECT_NEAR(static_cast<double>(e.asr.bufferedSampleCount()), 1600.0, 2.0);
}

TEST(StreamingEouAsrManager, EndOfUtteranceAfterTheDebounce) {
    CapturedLog log;
    LoadedEou e;
    std::vector<std::string> confirmed;
    e.asr.setEouCallback([&](const std::string& text) { confirmed.push_back(text); });
    e.kit.encoder->script[3] = {{12}};
    e.kit.encoder->script[10] = {{kStreamingEou}};
    e.asr.process(silence(2560 + 25 * 1280));  // chunks 0..25
    EXPECT_FALSE(e.asr.eouDetected());
    e.runChunks(1);  // chunk 26
    EXPECT_TRUE(e.asr.eouDetected());
    EXPECT_EQ(e.asr.getEouTimestampsMs(), std::vector<int>{2160});
    EXPECT_TRUE(log->contains("EOU confirmed at chunk 26 (2160ms)"));
    EXPECT_EQ(confirmed, std::vector<std::string>{"t12"});

    // Once confirmed, a later signal is not confirmed again until reset.
    e.kit.encoder->script[30] = {{kStreamingEou}};
    e.runChunks(40);
    EXPECT_EQ(e.asr.getEouTimestampsMs().size(), 1u);
    e.asr.reset();
    EXPECT_FALSE(e.asr.eouDetected());
    EXPECT_TRUE(e.asr.getEouTimestampsMs().empty());
}

TEST(StreamingEouAsrManager, ATokenClearsThePendingEndOfUtterance) {
    LoadedEou e;
    e.kit.encoder->script[10] = {{kStreamingEou}};
    e.kit.encoder->script[20] = {{33}};
    e.kit.encoder->script[22] = {{kStreamingEou}};
    e.runChunks(38);  // chunks 0..37: 22 + 16 = 38 would confirm
    EXPECT_FALSE(e.asr.eouDetected());
    e.runChunks(1);  // chunk 38
    EXPECT_EQ(e.asr.getEouTimestampsMs(), std::vector<int>{(38 + 1) * 80});
}

TEST(StreamingEouAsrManager, TokenAndSignalInOneChunkStartsNothing) {
    LoadedEou e(StreamingChunkSize::ms160, 0);
    e.kit.encoder->script[2] = {{44, kStreamingEou}};
    e.runChunks(4);
    EXPECT_FALSE(e.asr.eouDetected());
    // With a zero debounce a bare signal confirms in its own chunk.
    e.kit.encoder->script[5] = {{kStreamingEou}};
    e.runChunks(2);  // chunks 4, 5
    EXPECT_EQ(e.asr.getEouTimestampsMs(), std::vector<int>{6 * 80});
}

TEST(StreamingEouAsrManager, FinishFlushesOnePaddedChunk) {
    LoadedEou e;
    e.kit.encoder->script[0] = {{101}, {102}};
    e.asr.process(silence(100));
    EXPECT_EQ(e.asr.finish(), "t101 t102");
    EXPECT_EQ(e.asr.processedChunks(), 1);
    EXPECT_EQ(e.asr.bufferedSampleCount(), 0u);
    EXPECT_EQ(e.asr.finish(), "");
    EXPECT_EQ(e.asr.processedChunks(), 1);
    EXPECT_TRUE(e.asr.getTokenTimestampsMs().empty());

    // A second of injected silence: only its first chunk runs, the rest is dropped.
    LoadedEou s;
    s.asr.injectSilence(1.0);
    EXPECT_EQ(s.asr.bufferedSampleCount(), 16000u);
    s.asr.finish();
    EXPECT_EQ(s.asr.processedChunks(), 1);
    EXPECT_EQ(s.asr.bufferedSampleCount(), 0u);
}

TEST(StreamingEouAsrManager, InjectSilenceRefusesBadDurations) {
    StreamingEouAsrManager asr;
    for (double bad : {-1.0, std::nan(""), std::numeric_limits<double>::infinity(), 1e12}) {
        EXPECT_THROW(asr.injectSilence(bad), ASRError) << bad;
        EXPECT_EQ(asr.bufferedSampleCount(), 0u);
    }
    asr.injectSilence(0.00999);
    EXPECT_EQ(asr.bufferedSampleCount(), 159u);
}

TEST(StreamingEouAsrManager, RawTokensTimesAndPartials) {
    LoadedEou e;
    std::vector<std::string> partials;
    e.asr.setPartialTranscriptCallback([&](const std::string& text) { partials.push_back(text); });
    e.kit.encoder->script[0] = {{5}, {150}};
    e.kit.encoder->script[2] = {{kStreamingBlank}, {777, 151}};
    e.runChunks(3);
    EXPECT_EQ(e.asr.getRawTokenStrings(), (std::vector<std::string>{"\u2581t5", "x150", "<id:777>", "x151"}));
    // (chunk x 2 + frame) x 40 ms.
    EXPECT_EQ(e.asr.getTokenTimestampsMs(), (std::vector<int>{0, 40, 200, 200}));
    EXPECT_EQ(partials, (std::vector<std::string>{"t5x150", "t5x150x151"}));
    EXPECT_EQ(e.asr.getPartialTranscript(), "t5x150x151");
    // The trailing encoder frame past the valid ones is never decoded.
    e.kit.encoder->trailingFrame = {9};
    e.runChunks(1);
    EXPECT_EQ(e.asr.getPartialTranscript(), "t5x150x151");
}

TEST(StreamingEouAsrManager, TimesOfTheLargerChunks) {
    LoadedEou e(StreamingChunkSize::ms320);
    e.kit.encoder->script[1] = {{kStreamingBlank}, {kStreamingBlank}, {kStreamingBlank}, {8}};
    e.runChunks(2);
    EXPECT_EQ(e.asr.getTokenTimestampsMs(), std::vector<int>{(4 + 3) * 80});
}

TEST(StreamingEouAsrManager, FusedSwitch) {
    struct Case {
        const char* value;
        bool withFile;
        bool fused;
        bool warned;
    };
    const Case cases[] = {
        {"1", true, true, false}, {"true", true, false, false}, {"1", false, false, true}, {nullptr, true, false, false}};
    for (const auto& c : cases) {
        ScopedEnv env(StreamingEouAsrManager::kFusedEnvironmentVariable, c.value);
        CapturedLog log;
        LoadedEou e(StreamingChunkSize::ms160, 1280, c.withFile);
        EXPECT_EQ(e.asr.usesFusedDecoder(), c.fused) << (c.value ? c.value : "unset");
        EXPECT_EQ(log->contains("MORVEL_EOU_FUSED=1 set but decoder_joint_decision_fused.mlmodelc not found in "), c.warned);
        e.kit.encoder->script[0] = {{17}};
        e.runChunks(1);
        EXPECT_EQ(e.asr.getPartialTranscript(), "t17");
        EXPECT_EQ(e.kit.fused->predictions.load() > 0, c.fused);
    }
}

TEST(StreamingEouAsrManager, UnloadedRecognizer) {
    StreamingEouAsrManager asr;
    EXPECT_EQ(asr.displayName(), "Parakeet EOU 120M (160ms)");
    EXPECT_EQ(StreamingEouAsrManager(ml::ModelConfiguration{}, StreamingChunkSize::ms320).displayName(), "Parakeet EOU 120M (630ms)");
    asr.reset();
    EXPECT_FALSE(asr.isLoaded());
    try {
        asr.process(silence(3000));
        ADD_FAILURE();
    } catch (const ASRError& e) {
        EXPECT_EQ(e.kind(), ASRError::Kind::notInitialized);
    }
    EXPECT_EQ(asr.bufferedSampleCount(), 3000u);
    EXPECT_THROW(asr.finish(), ASRError);  // the flush needs the models too
}

TEST(StreamingEouAsrManager, FailedChunkStaysForTheRetry) {
    LoadedEou e;
    e.kit.encoder->script[0] = {{61}};
    e.kit.encoder->script[1] = {{62}};
    e.runChunks(1);
    bool failNext = true;
    e.kit.encoder->beforePrediction = [&] {
        if (failNext) {
            failNext = false;
            throw ml::ModelError(ml::ModelError::Kind::predictionFailed, "encoder failed");
        }
    };
    EXPECT_THROW(e.asr.process(silence(1280)), ml::ModelError);
    EXPECT_EQ(e.asr.processedChunks(), 1);
    EXPECT_EQ(e.asr.bufferedSampleCount(), 2560u);
    e.asr.processBufferedAudio();
    EXPECT_EQ(e.asr.processedChunks(), 2);
    // The retried chunk saw the caches of chunk 0's output (the fake checks they are in step).
    EXPECT_EQ(e.kit.encoder->chunksSeen().back(), 1);
    EXPECT_EQ(e.asr.getPartialTranscript(), "t61 t62");

    // Without "encoded_output": processingFailed; the caches already moved on.
    e.kit.encoder->omitOutputs = {"encoded_output"};
    try {
        e.runChunks(1);
        ADD_FAILURE();
    } catch (const ASRError& error) {
        EXPECT_EQ(error.kind(), ASRError::Kind::processingFailed);
        EXPECT_STREQ(error.what(), "ASR processing failed: Missing encoder output");
    }
    EXPECT_EQ(e.asr.processedChunks(), 2);
    e.kit.encoder->omitOutputs.clear();
    e.asr.processBufferedAudio();
    EXPECT_EQ(e.kit.encoder->chunksSeen().back(), 3);
}

TEST(StreamingEouAsrManager, ResetKeepsModelsAndCleanupDropsThem) {
    LoadedEou e;
    e.kit.encoder->script[0] = {{70}};
    e.runChunks(2);
    e.asr.reset();
    EXPECT_EQ(e.asr.processedChunks(), 0);
    EXPECT_EQ(e.asr.getPartialTranscript(), "");
    EXPECT_TRUE(e.asr.isLoaded());
    // The caches start again from zero and the decoder from the blank.
    const std::size_t asked = e.kit.decoder->targets().size();
    e.runChunks(1);
    EXPECT_EQ(e.kit.encoder->chunksSeen().back(), 0);
    EXPECT_EQ(e.kit.decoder->targets().at(asked), 1026);
    EXPECT_EQ(e.asr.finish(), "t70");

    e.asr.cleanup();
    EXPECT_FALSE(e.asr.isLoaded());
    EXPECT_THROW(e.runChunks(1), ASRError);
    e.asr.loadModels(e.folder.path());
    e.asr.reset();
    e.runChunks(1);
    EXPECT_EQ(e.asr.getPartialTranscript(), "t70");
}

TEST(StreamingEouAsrManager, LoadFailuresArePassedOn) {
    LoadedEou e;
    std::filesystem::remove(e.folder.path() / "vocab.json");
    StreamingEouAsrManager asr;
    EXPECT_THROW(asr.loadModels(e.folder.path()), std::filesystem::filesystem_error);
    EXPECT_FALSE(asr.isLoaded());
    EXPECT_THROW(asr.loadModels(e.folder.path() / "missing"), ml::ModelError);
}

TEST(StreamingEouAsrManager, ConfigurationGoesToEveryLoad) {
    testing::FakeEouKit kit;
    TempFolder folder;
    kit.writeFolder(folder.path());
    ml::ModelConfiguration configuration;
    configuration.computeUnits = ml::ComputeUnits::cpuOnly;
    StreamingEouAsrManager asr(configuration);
    asr.loadModels(folder.path());
    EXPECT_EQ(kit.backend->loaded(), (std::vector<std::string>{"streaming_encoder.mlmodelc", "decoder.mlmodelc", "joint_decision.mlmodelc"}));
    EXPECT_EQ(kit.backend->lastConfiguration().computeUnits, ml::ComputeUnits::cpuOnly);
}

TEST(StreamingEouAsrManager, DebugFeatureDump) {
    CapturedLog log;
    LoadedEou e(StreamingChunkSize::ms160, 1280, false, true);
    e.runChunks(2);
    TempFolder out;
    const auto file = out.path() / "features.json";
    e.asr.saveDebugFeatures(file);
    std::ifstream in(file);
    const auto json = nlohmann::json::parse(in);
    EXPECT_EQ(json["count"], 2 * 128 * 17);
    EXPECT_EQ(json["mel_features"].size(), 2u * 128 * 17);
    EXPECT_TRUE(log->contains("Dumped 4352 features to " + file.string()));
    EXPECT_THROW(e.asr.saveDebugFeatures(out.path() / "no" / "such" / "folder.json"), std::filesystem::filesystem_error);
}

TEST(StreamingEouAsrManagerDeathTest, CallbackMustNotCallBackIn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            LoadedEou e;
            e.kit.encoder->script[0] = {{5}};
            e.asr.setPartialCallback([&](const std::string&) { (void)e.asr.getPartialTranscript(); });
            e.runChunks(1);
        },
        "called back into the recognizer");
}

// 7.104's feature formula as a plain loop: pre-emphasis from 0, 256 zeros
// each side, a symmetric 400-point Hann window at offset 56 of a 512-point
// frame, the power spectrum by a direct DFT, the mel filterbank and ln(x + 2^-24).
std::vector<float> referenceFeatures(const std::vector<float>& chunk, const std::vector<std::vector<float>>& filterbank) {
    const std::size_t n = chunk.size();
    std::vector<double> padded(n + 512, 0.0);
    for (std::size_t k = 0; k < n; ++k) padded[256 + k] = chunk[k] - 0.97 * (k ? chunk[k - 1] : 0.0f);
    const int frames = static_cast<int>((n + 512 - 400) / 160 + 1);
    std::vector<float> out(static_cast<std::size_t>(128 * frames));
    for (int i = 0; i < frames; ++i) {
        std::vector<double> frame(512, 0.0);
        for (int m = 0; m < 400; ++m) {
            const std::size_t at = static_cast<std::size_t>(160 * i + 56 + m);
            if (at >= padded.size()) break;
            frame[static_cast<std::size_t>(56 + m)] = padded[at] * 0.5 * (1 - std::cos(2 * std::numbers::pi * m / 399));
        }
        std::vector<double> power(257);
        for (int b = 0; b <= 256; ++b) {
            double re = 0, im = 0;
            for (int s = 0; s < 512; ++s) {
                re += frame[static_cast<std::size_t>(s)] * std::cos(2 * std::numbers::pi * b * s / 512);
                im -= frame[static_cast<std::size_t>(s)] * std::sin(2 * std::numbers::pi * b * s / 512);
            }
            power[static_cast<std::size_t>(b)] = re * re + im * im;
        }
        for (int j = 0; j < 128; ++j) {
            double mel = 0;
            for (int b = 0; b <= 256; ++b) mel += filterbank[static_cast<std::size_t>(j)][static_cast<std::size_t>(b)] * power[static_cast<std::size_t>(b)];
            out[static_cast<std::size_t>(j * frames + i)] = static_cast<float>(std::log(mel + std::ldexp(1.0, -24)));
        }
    }
    return out;
}

TEST(StreamingEouAsrManager, ChunkFeaturesMatchTheReferenceLoop) {
    LoadedEou e;
    e.kit.encoder->recordSignals = true;
    std::vector<float> audio(2560 + 1280);
    for (std::size_t k = 0; k < audio.size(); ++k)
        audio[k] = static_cast<float>(0.3 * std::sin(0.05 * static_cast<double>(k)) + 0.1 * std::sin(0.31 * static_cast<double>(k)));
    e.asr.process(bufferOf(audio));
    const auto signals = e.kit.encoder->signals();
    ASSERT_EQ(signals.size(), 2u);
    const auto filterbank = AudioMelSpectrogram::makeMelFilterbank(512, 128, 16000, 0, 8000);
    // The second chunk starts 1280 samples in, with its pre-emphasis restarted from 0.
    for (std::size_t c = 0; c < 2; ++c) {
        const std::vector<float> chunk(audio.begin() + static_cast<std::ptrdiff_t>(c * 1280),
                                       audio.begin() + static_cast<std::ptrdiff_t>(c * 1280 + 2560));
        const auto expected = referenceFeatures(chunk, filterbank);
        ASSERT_EQ(signals[c].size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k) ASSERT_NEAR(signals[c][k], expected[k], 2e-3f) << c << " @ " << k;
    }
}

TEST(StreamingEouAsrManager, TheApplicationsRoad) {
    // A scripted clip: 3.2 s in 2560-sample slices, words in several chunks,
    // then finish after the last partial slice.
    LoadedEou e;
    e.kit.encoder->script[2] = {{1}, {2}};
    e.kit.encoder->script[9] = {{kStreamingBlank}, {3, 4}};
    e.kit.encoder->script[30] = {{5}};
    e.kit.encoder->script[39] = {{6}};  // the flushed, padded last chunk (39 full chunks before it)
    const std::vector<float> clip(51200 + 1000, 0.01f);
    for (int round = 0; round < 2; ++round) {
        e.asr.reset();
        for (std::size_t at = 0; at < clip.size(); at += 2560) {
            const std::size_t n = std::min<std::size_t>(2560, clip.size() - at);
            EXPECT_EQ(e.asr.process(bufferOf(std::span<const float>(clip.data() + at, n))), "");
        }
        EXPECT_EQ(e.asr.finish(), "t1 t2 t3 t4 t5 t6") << round;
    }
}

} // namespace
} // namespace brannowick
