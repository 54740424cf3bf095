// The Parakeet Unified pieces and both recognizers over fakes: presets,
// windows, mel normalisation, the carried decoder state, loading with its
// compute-unit choices, the streaming window decode, vocabulary rescoring
// and the offline window layout.
#include "speech/asr/ASRError.h"
#include "speech/asr/streaming/StreamingUnifiedAsrManager.h"
#include "speech/asr/streaming/UnifiedAsrManager.h"
#include "speech/asr/streaming/testing/FakeUnifiedModels.h"
#include "speech/asr/streaming/tests/EouTestSupport.h"

#include <cmath>

namespace brannowick {
namespace {

using namespace eou_test;
using testing::FakeUnifiedKit;
using testing::kUnifiedBlank;
using Window = UnifiedStreamingWindower::Window;

TEST(UnifiedConfig, PresetsAndDerivedValues) {
    struct Row {
        int64_t chunk, right, latency, windowSamples, firstNeed, totalFrames;
        std::string suffix;
    };
    const Row rows[] = {{13, 13, 2080, 122880, 33280, 769, "70_13_13"},
                        {7, 7, 1120, 107520, 17920, 673, "70_7_7"},
                        {7, 1, 640, 99840, 10240, 625, "70_7_1"},
                        {2, 2, 320, 94720, 5120, 593, "70_2_2"}};
    for (const auto& r : rows) {
        const auto c = UnifiedConfig::preset(r.chunk, r.right);
        EXPECT_EQ(c.latencyMs(), r.latency);
        EXPECT_EQ(c.windowSamples(), r.windowSamples);
        EXPECT_EQ(c.chunkSamples() + c.rightSamples(), r.firstNeed);
        EXPECT_EQ(c.contextSuffix(), r.suffix);
        EXPECT_EQ(UnifiedMelExtractor(128, c.windowSamples()).totalFrames(), r.totalFrames);
    }
    EXPECT_EQ(UnifiedMelExtractor(128, 240000).totalFrames(), 1501);
    EXPECT_EQ(unifiedEncoderPrecisionFromRaw("fp16"), UnifiedEncoderPrecision::fp16);
    EXPECT_FALSE(unifiedEncoderPrecisionFromRaw("FP16"));
}

TEST(UnifiedStreamingWindower, PlansWindows) {
    UnifiedStreamingWindower w(UnifiedConfig::preset(13, 13));
    EXPECT_FALSE(w.nextWindow(33279, false));
    EXPECT_EQ(w.nextWindow(33280, false), (Window{0, 33280, 0, 13}));
    EXPECT_EQ(w.nextWindow(200000, false), (Window{0, 49920, 0, 13}));
    // Once the window spans more than its context, its start moves onto a frame boundary.
    for (int k = 0; k < 6; ++k) w.nextWindow(1000000, false);
    EXPECT_EQ(w.consumedSamples, 49920 + 6 * 16640);
    const auto late = w.nextWindow(1000000, false);
    ASSERT_TRUE(late);
    EXPECT_EQ(late->endSample, 49920 + 7 * 16640);
    EXPECT_EQ(late->startSample, late->endSample - 122880);
    EXPECT_EQ(late->startSample % 1280, 0);

    // Final: whole steps while they fit, then the rest without look-ahead, then nothing.
    UnifiedStreamingWindower f(UnifiedConfig::preset(13, 13));
    EXPECT_EQ(f.nextWindow(40000, true), (Window{0, 33280, 0, 13}));
    EXPECT_EQ(f.nextWindow(40000, true), (Window{0, 40000, 0, 0}));
    EXPECT_FALSE(f.nextWindow(40000, true));
    // After a step that consumed exactly everything, one flush releases the look-ahead.
    UnifiedStreamingWindower exact(UnifiedConfig::preset(13, 13));
    exact.nextWindow(33280, false);
    EXPECT_EQ(exact.nextWindow(33280, true), (Window{0, 33280, 0, 0}));
    EXPECT_FALSE(exact.nextWindow(33280, true));
    UnifiedStreamingWindower empty(UnifiedConfig::preset(13, 13));
    EXPECT_FALSE(empty.nextWindow(0, true));
    // A start off the frame grid moves up to the next frame.
    UnifiedStreamingWindower odd(UnifiedConfig::preset(2, 2));
    odd.consumedSamples = 94721 - 2560;
    const auto moved = odd.nextWindow(94721, false);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->startSample, 1280);
}

TEST(UnifiedBatchLayout, WindowStarts) {
    const UnifiedBatchLayout layout{UnifiedConfig::preset(13, 13)};
    EXPECT_EQ(layout.windowSamples(), 239360);
    EXPECT_EQ(layout.overlapSamples(), 32000);
    EXPECT_EQ(layout.stride(), 207360);
    EXPECT_TRUE(layout.windowStarts(0).empty());
    EXPECT_EQ(layout.windowStarts(207360), std::vector<int64_t>{0});
    EXPECT_EQ(layout.windowStarts(239360), std::vector<int64_t>{0});
    EXPECT_EQ(layout.windowStarts(239361), (std::vector<int64_t>{0, 207360}));
    EXPECT_EQ(layout.windowStarts(250000), (std::vector<int64_t>{0, 207360}));
}

TEST(UnifiedMelExtractor, NormalisesOverTheValidFrames) {
    UnifiedMelExtractor mel(128, 94720);
    std::vector<float> window(94720, 0.0f);
    for (int k = 0; k < 16000; ++k) window[static_cast<std::size_t>(k)] = static_cast<float>(0.3 * std::sin(0.05 * k) + 0.01 * std::sin(1.3 * k));
    auto [features, length] = mel.extract(window, 16000);
    EXPECT_EQ(features.shape(), (std::vector<int64_t>{1, 128, 593}));
    EXPECT_EQ(length.value(0), 100);
    for (int b : {0, 40, 127}) {
        double sum = 0, squares = 0;
        for (int f = 0; f < 100; ++f) sum += features.value(b * 593 + f);
        const double mean = sum / 100;
        for (int f = 0; f < 100; ++f) squares += (features.value(b * 593 + f) - mean) * (features.value(b * 593 + f) - mean);
        EXPECT_NEAR(mean, 0.0, 1e-3) << b;
        EXPECT_NEAR(std::sqrt(squares / 99), 1.0, 1e-2) << b;
        for (int f = 100; f < 593; f += 50) EXPECT_EQ(features.value(b * 593 + f), 0.0);
    }
    auto [silent, none] = mel.extract(window, 159);
    EXPECT_EQ(none.value(0), 0);
    for (int64_t k = 0; k < silent.count(); k += 997) EXPECT_EQ(silent.value(k), 0.0);
    auto [one, single] = mel.extract(window, 160);
    EXPECT_EQ(single.value(0), 1);
    for (int b = 0; b < 128; b += 9) EXPECT_EQ(one.value(b * 593), 0.0);  // one frame: deviation from itself
}

// An encoder output [1, 4, T] with the given codes per frame.
ml::MultiArray coded(const std::vector<testing::FrameCodes>& frames) {
    const auto t = static_cast<int64_t>(frames.size());
    ml::MultiArray out({1, 4, t}, ml::MultiArrayDataType::Float32);
    for (int64_t f = 0; f < t; ++f)
        for (int d = 0; d < 4; ++d) {
            const auto& c = frames[static_cast<std::size_t>(f)];
            out.setValue(d * t + f, d < static_cast<int>(c.size()) ? c[static_cast<std::size_t>(d)] : kUnifiedBlank);
        }
    return out;
}

TEST(UnifiedRnntDecoder, GreedyDecodeCarriesItsState) {
    FakeUnifiedKit kit;
    UnifiedConfig config = UnifiedConfig::preset(13, 13);
    config.maxSymbolsPerFrame = 2;
    UnifiedRnntDecoder decoder(kit.decoder, kit.joint, config);
    const auto emissions = decoder.decode(coded({{5, 6, 7}, {}, {8}}), 0, 3, 100);
    EXPECT_EQ(emissions, (std::vector<UnifiedRnntDecoder::Emission>{{5, 100, 0}, {6, 100, 0}, {8, 102, 0}}));
    EXPECT_EQ(decoder.lastToken(), 8);
    // The stored state is the one before the last token was fed: priming + 5 + 6.
    EXPECT_EQ(decoder.hState().value(0), 3.0);
    // Blank frames never run the prediction network: one run per call and per token.
    EXPECT_EQ(kit.decoder->predictions.load(), 1 + 3);
    // The next call feeds the last token again first; an empty range still does so.
    EXPECT_TRUE(decoder.decode(coded({{9}}), 1, 1, 0).empty());
    EXPECT_EQ(kit.decoder->targets().back(), 8);
    config.maxSymbolsPerFrame = 0;
    UnifiedRnntDecoder none(kit.decoder, kit.joint, config);
    EXPECT_TRUE(none.decode(coded({{5}}), 0, 1, 0).empty());
    EXPECT_EQ(none.lastToken(), kUnifiedBlank);
}

TEST(UnifiedRnntDecoder, FailuresKeepTheState) {
    FakeUnifiedKit kit;
    UnifiedRnntDecoder decoder(kit.decoder, kit.joint, UnifiedConfig::preset(13, 13));
    decoder.decode(coded({{5}}), 0, 1, 0);
    int calls = 0;
    kit.joint->beforePrediction = [&] {
        if (++calls == 2) throw ml::ModelError(ml::ModelError::Kind::predictionFailed, "joint failed");
    };
    EXPECT_THROW(decoder.decode(coded({{6}, {7}}), 0, 2, 0), ml::ModelError);
    EXPECT_EQ(decoder.lastToken(), 5);
    EXPECT_EQ(decoder.hState().value(0), 1.0);
}

struct LoadedUnified {
    explicit LoadedUnified(UnifiedConfig config = UnifiedConfig::preset(13, 13), std::optional<ml::ModelConfiguration> configuration = std::nullopt)
        : asr(configuration, config, UnifiedEncoderPrecision::int8) {
        kit.writeFolder(folder.path(), config, UnifiedEncoderPrecision::int8, true);
        asr.loadModels(folder.path());
    }
    TempFolder folder;
    FakeUnifiedKit kit;
    StreamingUnifiedAsrManager asr;
};

TEST(StreamingUnifiedAsrManager, DecodesOnlyNewFramesAndHoldsTheLookAhead) {
    LoadedUnified u;
    std::vector<std::string> partials;
    u.asr.setPartialTranscriptCallback([&](const std::string& t) { partials.push_back(t); });
    u.kit.encoder->script[0] = {{2, {10}}, {12, {11}}, {13, {99}}};  // frame 13 is look-ahead in the first window
    u.kit.encoder->script[1] = {{13, {12}}, {20, {13}}};
    u.asr.appendAudio(silence(33279));
    u.asr.processBufferedAudio();
    EXPECT_EQ(u.asr.processedChunks(), 0);
    u.asr.appendAudio(silence(1 + 16640));
    u.asr.processBufferedAudio();
    EXPECT_EQ(u.asr.processedChunks(), 2);
    EXPECT_EQ(u.asr.getPartialTranscript(), "u10 u11 u12 u13");
    EXPECT_EQ(partials, (std::vector<std::string>{"u10 u11", "u10 u11 u12 u13"}));
    EXPECT_EQ(u.kit.encoder->melLengths(), (std::vector<int>{208, 312}));
    const auto timings = u.asr.consumeTokenTimings();
    ASSERT_EQ(timings.size(), 4u);
    EXPECT_DOUBLE_EQ(timings[2].startTime, 13 * 0.08);
    EXPECT_TRUE(u.asr.consumeTokenTimings().empty());
    // finish decodes the held-back frames; a second finish adds nothing.
    u.kit.encoder->script[2] = {{30, {14}}};
    EXPECT_EQ(u.asr.finish(), "u10 u11 u12 u13 u14");
    EXPECT_EQ(u.asr.finish(), "u10 u11 u12 u13 u14");
    EXPECT_EQ(u.kit.encoder->predictions.load(), 3);
}

TEST(StreamingUnifiedAsrManager, ShortStreamIsOneFinalWindow) {
    LoadedUnified u;
    u.kit.encoder->script[0] = {{0, {7}}, {3, {8, 9}}};
    u.asr.appendAudio(silence(6000));
    u.asr.processBufferedAudio();
    EXPECT_EQ(u.asr.processedChunks(), 0);
    EXPECT_EQ(u.asr.finish(), "u7 u8 u9");
    // Two tokens on one frame: the first timing ends where the second starts.
    const auto timings = u.asr.consumeTokenTimings();
    ASSERT_EQ(timings.size(), 3u);
    EXPECT_DOUBLE_EQ(timings[1].endTime, timings[2].startTime);
    EXPECT_DOUBLE_EQ(timings[1].endTime, timings[1].startTime);
    const auto words = u.asr.consumeWordTimings();
    EXPECT_TRUE(words.empty());
}

TEST(StreamingUnifiedAsrManager, UnknownIdsAndLongStreams) {
    LoadedUnified u(UnifiedConfig::preset(2, 2));
    u.kit.encoder->script[0] = {{0, {500}}, {1, {5}}};
    u.asr.appendAudio(silence(5120));
    u.asr.processBufferedAudio();
    EXPECT_EQ(u.asr.accumulatedTokenIds(), (std::vector<int64_t>{500, 5}));
    EXPECT_EQ(u.asr.getPartialTranscript(), "u5");
    // A long stream keeps at most one window before the planned position.
    u.asr.appendAudio(silence(16000 * 30));
    u.asr.processBufferedAudio();
    EXPECT_LE(static_cast<int64_t>(u.asr.bufferedSampleCount()), 94720 + 2560 + 1);
    EXPECT_GT(u.asr.samplesGlobalStart(), 0);
    u.asr.reset();
    EXPECT_EQ(u.asr.bufferedSampleCount(), 0u);
    EXPECT_EQ(u.asr.getPartialTranscript(), "");
}

TEST(StreamingUnifiedAsrManager, NotLoadedAndMissingOutputs) {
    StreamingUnifiedAsrManager asr(std::nullopt, UnifiedConfig::preset(13, 13), UnifiedEncoderPrecision::int8);
    EXPECT_EQ(asr.displayName(), "Parakeet Unified 0.6B (2080ms)");
    EXPECT_THROW(asr.processBufferedAudio(), ASRError);
    // A load that fails at the vocabulary keeps the models it stored but leaves the recognizer unusable.
    FakeUnifiedKit kit;
    TempFolder folder;
    kit.writeFolder(folder.path(), UnifiedConfig::preset(13, 13), UnifiedEncoderPrecision::int8, true, false);
    EXPECT_THROW(asr.loadModels(folder.path()), std::filesystem::filesystem_error);
    EXPECT_EQ(kit.models.backend->loaded().size(), 3u);
    asr.appendAudio(silence(40000));
    EXPECT_THROW(asr.processBufferedAudio(), ASRError);
    EXPECT_THROW(asr.finish(), ASRError);

    LoadedUnified u;
    u.kit.encoder->omitOutputs = {"encoder_length"};
    u.asr.appendAudio(silence(33280));
    try {
        u.asr.processBufferedAudio();
        ADD_FAILURE();
    } catch (const ASRError& e) {
        EXPECT_STREQ(e.what(), "ASR processing failed: Unified encoder failed to produce output");
    }
}

TEST(UnifiedModelLoading, ComputeUnitsAndFiles) {
    struct Case {
        std::optional<ml::ComputeUnits> given;
        UnifiedEncoderPrecision precision;
        ml::ComputeUnits encoder;
    };
    const Case cases[] = {{std::nullopt, UnifiedEncoderPrecision::int8, ml::ComputeUnits::cpuAndNeuralEngine},
                          {std::nullopt, UnifiedEncoderPrecision::fp16, ml::ComputeUnits::cpuAndNeuralEngine},
                          {ml::ComputeUnits::all, UnifiedEncoderPrecision::int8, ml::ComputeUnits::cpuAndNeuralEngine},
                          {ml::ComputeUnits::all, UnifiedEncoderPrecision::fp16, ml::ComputeUnits::all},
                          {ml::ComputeUnits::cpuOnly, UnifiedEncoderPrecision::int8, ml::ComputeUnits::cpuOnly}};
    for (const auto& c : cases) {
        std::optional<ml::ModelConfiguration> configuration;
        if (c.given) {
            configuration.emplace();
            configuration->computeUnits = *c.given;
        }
        FakeUnifiedKit kit;
        TempFolder folder;
        const auto config = UnifiedConfig::preset(7, 7);
        kit.writeFolder(folder.path(), config, c.precision, true);
        StreamingUnifiedAsrManager asr(configuration, config, c.precision);
        asr.loadModels(folder.path());
        const auto loads = kit.models.backend->loadedConfigurations();
        ASSERT_EQ(loads.size(), 3u);
        EXPECT_EQ(loads[0].computeUnits, c.encoder);
        EXPECT_EQ(loads[1].computeUnits, ml::ComputeUnits::cpuOnly);
        EXPECT_EQ(loads[2].computeUnits, ml::ComputeUnits::cpuOnly);
        EXPECT_EQ(kit.models.backend->loaded()[0],
                  c.precision == UnifiedEncoderPrecision::int8 ? "parakeet_unified_encoder_streaming_70_7_7_int8.mlmodelc"
                                                               : "parakeet_unified_encoder_streaming_70_7_7.mlmodelc");
    }
    EXPECT_EQ(UnifiedModelLoading::downloadVariant(UnifiedModelLoading::Kind::streaming, UnifiedEncoderPrecision::int8), std::nullopt);
    EXPECT_EQ(UnifiedModelLoading::downloadVariant(UnifiedModelLoading::Kind::offline, UnifiedEncoderPrecision::fp16), "offline-fp16");
}

TEST(UnifiedModelLoading, FailingInt8EncoderLogsTheHint) {
    for (auto precision : {UnifiedEncoderPrecision::int8, UnifiedEncoderPrecision::fp16}) {
        CapturedLog log;
        TempFolder empty;
        StreamingUnifiedAsrManager asr(std::nullopt, UnifiedConfig::preset(13, 13), precision);
        EXPECT_THROW(asr.loadModels(empty.path()), ml::ModelError);
        EXPECT_EQ(log->contains("int8 unified encoder failed to load."), precision == UnifiedEncoderPrecision::int8);
    }
}

class ScriptedBoosting final : public VocabularyBoostingSession {
public:
    std::optional<VocabularyRescorer::RescoreOutput> rescore(const std::string& text, const std::vector<TokenTiming>& timings,
                                                             std::span<const float> audio) override {
        calls.push_back({text, timings, audio.size()});
        if (!answer) return std::nullopt;
        return VocabularyRescorer::RescoreOutput{*answer, {}, true, {}};
    }
    struct Call {
        std::string text;
        std::vector<TokenTiming> timings;
        std::size_t samples;
    };
    std::vector<Call> calls;
    std::optional<std::string> answer;
    static std::shared_ptr<ScriptedBoosting> instance;
    static std::shared_ptr<VocabularyBoostingSession> make(const CustomVocabularyContext&, const CtcModels&, const VocabularyRescorer::Config&) {
        return instance;
    }
};
std::shared_ptr<ScriptedBoosting> ScriptedBoosting::instance;

TEST(StreamingUnifiedAsrManager, VocabularyRescoring) {
    CapturedLog log;
    LoadedUnified u;
    ScriptedBoosting::instance = std::make_shared<ScriptedBoosting>();
    ScriptedBoosting::instance->answer = "Kubernetes";
    u.kit.encoder->script[0] = {{1, {3}}};
    u.asr.appendAudio(silence(33280));
    u.asr.processBufferedAudio();
    CustomVocabularyContext vocabulary;
    vocabulary.terms.resize(2);
    vocabulary.terms[0].text = "Kubernetes";
    u.asr.configureVocabularyBoosting(vocabulary, CtcModels{}, std::nullopt, &ScriptedBoosting::make);
    EXPECT_TRUE(log->contains("Vocabulary boosting configured with 2 terms"));
    EXPECT_EQ(u.asr.getPartialTranscript(), "u3");  // decoded before boosting: final
    // Window 2 re-reads audio from before boosting began and decodes nothing new.
    u.asr.appendAudio(silence(16640));
    u.asr.processBufferedAudio();
    EXPECT_TRUE(ScriptedBoosting::instance->calls.empty());
    int partials = 0;
    u.asr.setPartialTranscriptCallback([&](const std::string&) { ++partials; });
    u.kit.encoder->script[2] = {{27, {4}}, {30, {5}}};
    EXPECT_EQ(u.asr.finish(), "u3 Kubernetes");
    ASSERT_EQ(ScriptedBoosting::instance->calls.size(), 1u);
    EXPECT_EQ(ScriptedBoosting::instance->calls[0].text, " u4 u5");
    EXPECT_EQ(ScriptedBoosting::instance->calls[0].samples, 16640u);
    // Timings measured from where the rescoring audio begins (33280 samples in).
    EXPECT_NEAR(ScriptedBoosting::instance->calls[0].timings[0].startTime, 27 * 0.08 - 33280 / 16000.0, 1e-9);
    EXPECT_EQ(partials, 2);  // the window's tokens, then the changed text
    ScriptedBoosting::instance.reset();
}

TEST(UnifiedAsrManager, OfflineWindowsAndTimings) {
    FakeUnifiedKit kit(187);
    TempFolder folder;
    const auto config = UnifiedConfig::preset(13, 13);
    kit.writeFolder(folder.path(), config, UnifiedEncoderPrecision::int8, false);
    UnifiedAsrManager asr(std::nullopt, config, UnifiedEncoderPrecision::int8);
    EXPECT_EQ(asr.displayName(), "Parakeet Unified 0.6B (offline 15s batch)");
    EXPECT_NO_THROW(asr.processBufferedAudio());
    EXPECT_THROW(asr.transcribe(std::vector<float>(100)), ASRError);
    asr.loadModels(folder.path());
    kit.encoder->script[0] = {{0, {5}}, {4, {6, 500}}, {9, {7}}};
    const std::vector<float> audio(16000, 0.0f);  // 1 s: 12 valid frames
    const auto result = asr.transcribeWithTimings(audio);
    EXPECT_EQ(result.text, "u5 u6 u7");
    ASSERT_EQ(result.tokenTimings.size(), 3u);  // 500 has no piece
    EXPECT_DOUBLE_EQ(result.tokenTimings[1].startTime, 4 * 0.08);
    EXPECT_DOUBLE_EQ(result.tokenTimings[2].endTime, 9 * 0.08 + 0.08);
    // The last timing never ends after the audio; one that starts after it ends where it starts.
    const Vocabulary vocab{{1, "\u2581a"}, {2, "b"}};
    const auto clamped = UnifiedAsrManager::buildTokenTimings({{1, 12, 1, 0}}, vocab, 1.0, 0.08);
    EXPECT_DOUBLE_EQ(clamped[0].endTime, 1.0);
    const auto late = UnifiedAsrManager::buildTokenTimings({{1, 10, 1, 0}, {2, 20, 1, 0}, {3, 21, 1, 0}}, vocab, 1.0, 0.08);
    ASSERT_EQ(late.size(), 2u);
    EXPECT_EQ(late[0].token, " a");
    EXPECT_DOUBLE_EQ(late[1].endTime, late[1].startTime);
    // Without a merger, audio of two windows is refused plainly.
    EXPECT_THROW(asr.transcribe(std::vector<float>(239361, 0.0f)), ASRError);
    EXPECT_EQ(asr.transcribe(std::vector<float>{}), "");

    // Through the streaming interface: buffered until finish, one callback.
    std::vector<std::string> partials;
    asr.setPartialTranscriptCallback([&](const std::string& t) { partials.push_back(t); });
    kit.encoder->script[1] = {{1, {9}}};
    asr.appendAudio(silence(8000));
    EXPECT_EQ(asr.getPartialTranscript(), "");
    EXPECT_EQ(asr.finish(), "u9");
    EXPECT_EQ(asr.getPartialTranscript(), "u9");
    EXPECT_EQ(partials, std::vector<std::string>{"u9"});
    asr.reset();
    EXPECT_EQ(asr.getPartialTranscript(), "");
}

TEST(UnifiedAsrManager, MergerJoinsWindows) {
    struct JoinAtOverlap final : UnifiedAsrManager::WindowMerger {
        std::vector<UnifiedAsrManager::MergedToken> merge(const std::vector<UnifiedAsrManager::MergedToken>& a,
                                                          const std::vector<UnifiedAsrManager::MergedToken>& b, const Vocabulary&) override {
            ++merges;
            auto out = a;
            for (const auto& t : b)
                if (t.frame >= 162 + 12) out.push_back(t);
            return out;
        }
        std::vector<UnifiedAsrManager::MergedToken> assembleWords(const std::vector<UnifiedAsrManager::MergedToken>& t, const Vocabulary&) override {
            ++assembled;
            return t;
        }
        int merges = 0, assembled = 0;
    };
    auto merger = std::make_shared<JoinAtOverlap>();
    FakeUnifiedKit kit(187);
    TempFolder folder;
    kit.writeFolder(folder.path(), UnifiedConfig::preset(13, 13), UnifiedEncoderPrecision::fp16, false);
    UnifiedAsrManager asr(std::nullopt, UnifiedConfig::preset(13, 13), UnifiedEncoderPrecision::fp16, merger);
    asr.loadModels(folder.path());
    EXPECT_EQ(kit.models.backend->loaded()[0], "parakeet_unified_encoder.mlmodelc");
    kit.encoder->script[0] = {{3, {1}}, {170, {2}}};
    kit.encoder->script[1] = {{8, {2}}, {20, {3}}};  // window 2 starts at frame 162
    EXPECT_EQ(asr.transcribe(std::vector<float>(250000, 0.0f)), "u1 u2 u3");
    EXPECT_EQ(merger->merges, 1);
    EXPECT_EQ(merger->assembled, 1);
}

} // namespace
} // namespace brannowick
