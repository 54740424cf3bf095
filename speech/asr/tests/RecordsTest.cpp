// Recognizer records: configuration floors, result and timing JSON, error
// texts, metrics summary, language codes and model version facts.
#include "speech/asr/ASRConfig.h"
#include "speech/asr/ASRError.h"
#include "speech/asr/ASRResult.h"
#include "speech/asr/AsrModelVersion.h"
#include "speech/asr/AsrModels.h"
#include "speech/asr/Language.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>

namespace brannowick {
namespace {

TEST(ASRConfig, DefaultMatchesTheTable) {
    const ASRConfig& c = ASRConfig::defaultConfig();
    EXPECT_EQ(c.sampleRate(), 16000);
    EXPECT_EQ(c.tdtConfig(), TdtConfig{});
    EXPECT_TRUE(c.tdtConfig().includeTokenDuration);
    EXPECT_EQ(c.tdtConfig().maxSymbolsPerStep, 10);
    EXPECT_EQ(c.tdtConfig().durationBins, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(c.tdtConfig().blankId, 8192);
    EXPECT_EQ(c.tdtConfig().boundarySearchFrames, 20);
    EXPECT_EQ(c.tdtConfig().maxTokensPerChunk, 150);
    EXPECT_EQ(c.tdtConfig().consecutiveBlankLimit, 5);
    EXPECT_EQ(c.encoderHiddenSize(), 1024);
    EXPECT_EQ(c.parallelChunkConcurrency(), 4);
    EXPECT_TRUE(c.streamingEnabled());
    EXPECT_EQ(c.streamingThreshold(), 480000);
    EXPECT_FALSE(c.melChunkContextOverride().has_value());
    EXPECT_TRUE(c.melChunkContext());
    EXPECT_FALSE(c.dualDecodeArbitration());
    EXPECT_TRUE(c.seamGapRepair());
    EXPECT_EQ(c.seamGapRepairMinGapSeconds(), 1.5);
}

TEST(ASRConfig, ClampsConcurrencyAndSeamGap) {
    struct Case {
        int64_t concurrency;
        double gap;
        int64_t wantConcurrency;
        double wantGap;
    };
    for (const Case& c : std::vector<Case>{{0, 0.2, 1, 0.5}, {-3, NAN, 1, 0.5}, {8, 2.5, 8, 2.5}, {1, 0.5, 1, 0.5}}) {
        const ASRConfig config(16000, TdtConfig{}, 1024, c.concurrency, true, 480000, std::nullopt, false, true, c.gap);
        EXPECT_EQ(config.parallelChunkConcurrency(), c.wantConcurrency);
        EXPECT_EQ(config.seamGapRepairMinGapSeconds(), c.wantGap);
    }
    const ASRConfig forcedOff(16000, TdtConfig{}, 1024, 4, true, 480000, false);
    EXPECT_FALSE(forcedOff.melChunkContext());
}

TEST(ASRResult, EncodesOnlyPresentOptionalsAndDecodesThemBack) {
    ASRResult bare{"hello", 0.95f, 10.0, 0.5, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    const nlohmann::json j = bare;
    EXPECT_EQ(j.size(), 4u);
    EXPECT_EQ(j.dump(), R"({"confidence":0.95,"duration":10.0,"processingTime":0.5,"text":"hello"})");
    const auto back = j.get<ASRResult>();
    EXPECT_EQ(back, bare);
    EXPECT_FALSE(back.tokenTimings && back.performanceMetrics && back.ctcDetectedTerms && back.ctcAppliedTerms);

    ASRResult full = bare;
    full.tokenTimings = std::vector<TokenTiming>{{" hi", 5, 0.0, 0.08, 0.9f}};
    full.performanceMetrics = ASRPerformanceMetrics{0.1, 0.2, 0.3, 0.6, 16.5f, 120.0f, std::nullopt};
    full.ctcDetectedTerms = std::vector<std::string>{"Zorel"};
    full.ctcAppliedTerms = std::vector<std::string>{};
    const nlohmann::json jf = full;
    EXPECT_EQ(jf.size(), 8u);
    EXPECT_EQ(jf["tokenTimings"][0].dump(), R"({"confidence":0.9,"endTime":0.08,"startTime":0.0,"token":" hi","tokenId":5})");
    EXPECT_FALSE(jf["performanceMetrics"].contains("gpuUtilization"));
    EXPECT_EQ(jf.get<ASRResult>(), full);
}

TEST(ASRResult, DecodingRejectsMissingRequiredKeys) {
    auto timing = nlohmann::json::parse(R"({"token":"a","tokenId":1,"startTime":0,"endTime":1})");
    EXPECT_THROW(timing.get<TokenTiming>(), nlohmann::json::exception);
    auto result = nlohmann::json::parse(R"({"text":"a","duration":1,"processingTime":1})");
    EXPECT_THROW(result.get<ASRResult>(), nlohmann::json::exception);
    auto metrics = nlohmann::json::parse(
        R"({"preprocessorTime":1,"encoderTime":1,"decoderTime":1,"totalProcessingTime":1,"rtfx":2,"peakMemoryMB":3,"gpuUtilization":null})");
    EXPECT_FALSE(metrics.get<ASRPerformanceMetrics>().gpuUtilization.has_value());
    metrics.erase("peakMemoryMB");
    EXPECT_THROW(metrics.get<ASRPerformanceMetrics>(), nlohmann::json::exception);
    auto word = nlohmann::json::parse(R"({"word":"hi","startTime":0.5,"endTime":0.75})");
    EXPECT_EQ(word.get<WordTiming>(), (WordTiming{"hi", 0.5, 0.75}));
}

TEST(ASRResult, RtfxAndRescoring) {
    ASRResult r{"a b", 0.8f, 10.0, 0.5, std::vector<TokenTiming>{}, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_FLOAT_EQ(r.rtfx(), 20.0f);
    const auto rescored = r.withRescoring("a Zorel", std::vector<std::string>{"Zorel"}, std::vector<std::string>{"Zorel"});
    EXPECT_EQ(rescored.text, "a Zorel");
    EXPECT_EQ(rescored.confidence, r.confidence);
    EXPECT_EQ(rescored.tokenTimings, r.tokenTimings);
    EXPECT_EQ(rescored.ctcAppliedTerms, (std::vector<std::string>{"Zorel"}));
}

TEST(ASRPerformanceMetrics, Summary) {
    ASRPerformanceMetrics m{0.1234, 1.5, 0.25, 2.0, 12.5f, 300.04f, std::nullopt};
    EXPECT_EQ(m.summary(),
              "Performance Metrics:\n- Preprocessor: 0.123s\n- Encoder: 1.500s\n- Decoder: 0.250s\n- Total: 2.000s\n- RTFx: 12.5x "
              "real-time\n- Peak Memory: 300.0 MB\n- GPU Utilization: N/A");
    m.gpuUtilization = 37.5f;
    EXPECT_TRUE(m.summary().ends_with("- GPU Utilization: 37.5%"));
}

TEST(ASRError, Descriptions) {
    const auto underlying = std::make_exception_ptr(std::runtime_error("No such file"));
    struct Case {
        ASRError error;
        ASRError::Kind kind;
        std::string text;
    };
    const std::vector<Case> cases{
        {ASRError::processingFailed("Invalid encoder output"), ASRError::Kind::processingFailed, "ASR processing failed: Invalid encoder output"},
        {ASRError::unsupportedPlatform("Needs a newer system"), ASRError::Kind::unsupportedPlatform, "Needs a newer system"},
        {ASRError::streamingConversionFailed(underlying), ASRError::Kind::streamingConversionFailed,
         "Streaming audio conversion failed: No such file"},
        {ASRError::fileAccessFailed("/tmp/a.wav", underlying), ASRError::Kind::fileAccessFailed,
         "Failed to access audio file at /tmp/a.wav: No such file"},
        {ASRError::encoderInstantiationFailed("boom"), ASRError::Kind::encoderInstantiationFailed,
         "Encoder ANE program failed to instantiate: boom"},
        {ASRError::notInitialized(), ASRError::Kind::notInitialized, "AsrManager not initialized. Call initialize() first."},
        {ASRError::invalidAudioData(), ASRError::Kind::invalidAudioData,
         "Invalid audio data provided. Must be at least 300ms of 16kHz audio."},
        {ASRError::modelLoadFailed(), ASRError::Kind::modelLoadFailed, "Failed to load Parakeet CoreML models."},
        {ASRError::modelCompilationFailed(), ASRError::Kind::modelCompilationFailed,
         "CoreML model compilation failed after recovery attempts."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.kind(), c.kind);
        EXPECT_EQ(std::string(c.error.what()), c.text);
    }
}

TEST(Language, CodesScriptsAndOrder) {
    ASSERT_EQ(allLanguages().size(), 28u);
    EXPECT_EQ(allLanguages().front(), Language::english);
    EXPECT_EQ(allLanguages().back(), Language::greek);
    EXPECT_EQ(languageFromCode("en"), Language::english);
    EXPECT_EQ(languageFromCode("EN"), std::nullopt);
    EXPECT_EQ(languageFromCode("eng"), std::nullopt);
    EXPECT_EQ(scriptOf(Language::serbian), Script::cyrillic);
    EXPECT_EQ(scriptOf(Language::bosnian), Script::latin);
    EXPECT_EQ(scriptOf(Language::greek), Script::greek);
    for (Language l : allLanguages()) {
        EXPECT_EQ(languageFromCode(languageCode(l)), l);
        EXPECT_EQ(std::hash<Language>{}(l), std::hash<std::string_view>{}(languageCode(l)));
    }
}

TEST(AsrModelVersion, DerivedValues) {
    struct Row {
        AsrModelVersion v;
        int blank, hidden, layers;
        bool fused, v3;
    };
    for (const Row& r : std::vector<Row>{{AsrModelVersion::v2, 1024, 1024, 2, false, false},
                                         {AsrModelVersion::v3, 8192, 1024, 2, false, true},
                                         {AsrModelVersion::redux, 8192, 1024, 2, false, true},
                                         {AsrModelVersion::ultra, 8192, 1024, 2, false, true},
                                         {AsrModelVersion::vavevo2, 8192, 1024, 2, false, true},
                                         {AsrModelVersion::tdtCtc110m, 1024, 512, 1, true, false},
                                         {AsrModelVersion::tdtJa, 3072, 1024, 2, false, false}}) {
        SCOPED_TRACE(std::string(versionName(r.v)));
        EXPECT_EQ(blankId(r.v), r.blank);
        EXPECT_EQ(encoderHiddenSize(r.v), r.hidden);
        EXPECT_EQ(decoderLayers(r.v), r.layers);
        EXPECT_EQ(hasFusedEncoder(r.v), r.fused);
        EXPECT_EQ(isV3Family(r.v), r.v3);
        EXPECT_EQ(versionFromName(versionName(r.v)), r.v);
        AsrModels models;
        models.version = r.v;
        EXPECT_EQ(models.usesSplitFrontend(), !r.fused);
    }
    EXPECT_EQ(versionFromName("V3"), std::nullopt);
}

} // namespace
} // namespace brannowick
