#include "speech/tts/chatterbox/ChatterboxError.h"
#include "speech/tts/chatterbox/ChatterboxManager.h"
#include "speech/tts/chatterbox/ChatterboxNanoManager.h"
#include "speech/tts/chatterbox/ChatterboxNanoSynthesizer.h"
#include "speech/tts/chatterbox/ChatterboxSynthesizer.h"
#include "speech/tts/chatterbox/tests/ChatterboxEngineFixture.h"

#include "speech/foundation/AppLogger.h"
#include "speech/foundation/ml/Float16.h"
#include "speech/foundation/platform/MemorySystemLog.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brannowick;
using namespace brannowick::testing;

namespace {

template <class F>
ChatterboxError chatterboxError(F f) {
    try {
        f();
    } catch (const ChatterboxError& e) {
        return e;
    }
    ADD_FAILURE() << "no ChatterboxError";
    return ChatterboxError::processingFailed("none");
}

std::shared_ptr<EngineScript> scriptOf(std::vector<int64_t> tokens) {
    auto s = std::make_shared<EngineScript>();
    s->tokens = std::move(tokens);
    return s;
}

// Alternating codes: no two equal tokens in a row, so nothing forces the stop.
std::vector<int64_t> alternating(int count) {
    std::vector<int64_t> v;
    for (int k = 0; k < count; ++k) v.push_back(k % 2 ? 21 : 20);
    return v;
}

} // namespace

TEST(ChatterboxSynthesizer, TextBudgetIsThePrefillWindowMinusTheConditioning) {
    auto script = scriptOf({5});
    const auto models = multilingualEngine(script);
    ChatterboxSynthesizer synth(models);
    // "a" × k prepares to k letters and a full stop: k + 2 tokens with the tag,
    // k + 4 with start and stop. L = 256 runs the prefill (whatever the
    // analyzer then makes of a long text with this script).
    try {
        synth.synthesize(std::string(216, 'a'), "en", 1);
    } catch (const ChatterboxError& e) {
        EXPECT_NE(e.kind(), ChatterboxError::Kind::textTooLong);
    }
    EXPECT_EQ(static_cast<const ScriptedModel&>(*models.prefill).calls(), 1);
    const auto e = chatterboxError([&] { synth.synthesize(std::string(217, 'a'), "en", 1); });
    EXPECT_EQ(e.kind(), ChatterboxError::Kind::textTooLong);
    EXPECT_EQ(e.tokens(), 221);
    EXPECT_EQ(e.budget(), 220);
}

TEST(ChatterboxSynthesizer, LanguageIsCheckedBeforeAnyModelRuns) {
    auto script = scriptOf({5});
    const auto models = multilingualEngine(script);
    ChatterboxSynthesizer synth(models);
    const auto e = chatterboxError([&] { synth.synthesize("a", "zh", 1); });
    EXPECT_EQ(e.kind(), ChatterboxError::Kind::unsupportedLanguage);
    EXPECT_EQ(e.detail(), "zh");
    EXPECT_EQ(static_cast<const ScriptedModel&>(*models.prefill).calls(), 0);
    EXPECT_NO_THROW(synth.synthesize("a", "EN", 1));
}

TEST(ChatterboxSynthesizer, StopFirstMeansNoSpeech) {
    auto script = scriptOf({});
    ChatterboxSynthesizer synth(multilingualEngine(script));
    const auto e = chatterboxError([&] { synth.synthesize("a", "en", 1); });
    EXPECT_EQ(e.detail(), "no speech tokens generated");
    EXPECT_EQ(script->decodeCalls.load(), 0);
}

TEST(ChatterboxSynthesizer, StartTokenIsFedBackButNeverReachesTheFlow) {
    auto script = scriptOf({5, 6561, 7});
    ChatterboxSynthesizer synth(multilingualEngine(script));
    const auto out = synth.synthesize("a", "en", 1);
    EXPECT_EQ(out.tokenCount, 2);
    EXPECT_EQ(out.decodeSteps, 4);
    EXPECT_EQ(script->decodeCalls.load(), 3);
    std::vector<int32_t> expected(10, 11);
    expected.push_back(5);
    expected.push_back(7);
    EXPECT_EQ(script->flowTokens, expected);
    // The caches went into the decode state under the real names.
    EXPECT_EQ(script->stateNamesSeen.size(), 60u);
    EXPECT_TRUE(script->stateNamesSeen.count("kv_k_0") && script->stateNamesSeen.count("kv_v_29"));
    // G = 4 mel frames: 1920 samples, the first 480 silent, the next 480 fading in.
    ASSERT_EQ(out.samples.size(), 1920u);
    for (int k = 0; k < 480; ++k) EXPECT_EQ(out.samples[static_cast<std::size_t>(k)], 0.0f);
}

TEST(ChatterboxSynthesizer, FlowBudgetIsPromptPlusSpeech) {
    auto script = scriptOf(alternating(381));
    ChatterboxSynthesizer synth(multilingualEngine(script, 120));
    const auto e = chatterboxError([&] { synth.synthesize("a", "en", 1); });
    EXPECT_EQ(e.kind(), ChatterboxError::Kind::generationTooLong);
    EXPECT_EQ(e.tokens(), 381);
    EXPECT_EQ(e.budget(), 380);
    auto fits = scriptOf(alternating(380));
    EXPECT_EQ(ChatterboxSynthesizer(multilingualEngine(fits, 120)).synthesize("a", "en", 1).tokenCount, 380);
}

TEST(ChatterboxSynthesizer, EqualSeedsGiveBitIdenticalAudio) {
    auto script = scriptOf({5, 6, 7});
    ChatterboxSynthesizer synth(multilingualEngine(script));
    const auto a = synth.synthesize("a", "en", 42).samples;
    script->decodeCalls = 0;
    const auto b = synth.synthesize("a", "en", 42).samples;
    script->decodeCalls = 0;
    const auto c = synth.synthesize("a", "en", 43).samples;
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST(ChatterboxSynthesizer, ShortOrMissingOutputsAreProcessingFailures) {
    auto script = scriptOf({5});
    auto models = multilingualEngine(script);
    models.prefill = std::make_shared<ScriptedModel>([](const ml::FeatureProvider&, ml::ModelState*) {
        return Outputs{{"logits", ml::FeatureValue::fromMultiArray(ml::MultiArray({10}, ml::MultiArrayDataType::Float32))}};
    });
    EXPECT_EQ(chatterboxError([&] { ChatterboxSynthesizer(models).synthesize("a", "en", 1); }).detail(), "prefill outputs missing");
    models.prefill = std::make_shared<ScriptedModel>([](const ml::FeatureProvider&, ml::ModelState*) {
        auto small = broadcastRows(1024, 1024, ml::MultiArrayDataType::Float16);
        return Outputs{{"logits", ml::FeatureValue::fromMultiArray(ml::MultiArray({2, 8194}, ml::MultiArrayDataType::Float32))},
                       {"align_attn", ml::FeatureValue::fromMultiArray(ml::MultiArray({3, 2, 1024}, ml::MultiArrayDataType::Float32))},
                       {"kv_k", ml::FeatureValue::fromMultiArray(small)},
                       {"kv_v", ml::FeatureValue::fromMultiArray(small)}};
    });
    const auto e = chatterboxError([&] { ChatterboxSynthesizer(models).synthesize("a", "en", 1); });
    EXPECT_EQ(e.kind(), ChatterboxError::Kind::processingFailed);
    EXPECT_NE(e.detail().find("prefill cache holds 1024 values"), std::string::npos) << e.detail();
}

TEST(ChatterboxPipeline, ReadsThroughStridesAndNamesRawTypes) {
    // A transposed view: innermost stride 1 is required.
    auto a = ml::MultiArray::withStrides({2, 3}, ml::MultiArrayDataType::Float32, {1, 2});
    EXPECT_EQ(chatterboxError([&] { ChatterboxPipeline::readFloats(a); }).detail(), "innermost stride [1, 2] unsupported");
    EXPECT_EQ(chatterboxError([&] { ChatterboxPipeline::readFloats(ml::MultiArray({2}, ml::MultiArrayDataType::Int32)); }).detail(),
              "unexpected MLMultiArray dataType 131104");
    auto padded = ml::MultiArray::withStrides({2, 2}, ml::MultiArrayDataType::Float64, {3, 1});
    for (int k = 0; k < 4; ++k) padded.setValue(k, k + 0.5);
    EXPECT_EQ(ChatterboxPipeline::readFloats(padded), (std::vector<float>{0.5f, 1.5f, 2.5f, 3.5f}));
    auto half = ml::MultiArray({3}, ml::MultiArrayDataType::Float16);
    ChatterboxPipeline::writeFloat16(half, std::vector<float>{1.0f, -2.0f, 0.333333f});
    EXPECT_EQ(ChatterboxPipeline::readFloats(half), (std::vector<float>{1.0f, -2.0f, ml::halfToFloat(ml::floatToHalf(0.333333f))}));
    EXPECT_THROW(ChatterboxPipeline::writeFloat16(half, std::vector<float>(4, 0.0f)), ChatterboxError);
}

TEST(ChatterboxPipeline, NormalFillIsTheSequentialDrawOrder) {
    SplitMix64 parallel{99}, sequential{99};
    std::vector<float> filled(100000);
    ChatterboxPipeline::fillNormals(parallel, filled);
    for (std::size_t k = 0; k < filled.size(); k += 997) {
        SplitMix64 at{99 + 2 * k * SplitMix64::gamma};
        const double u1 = at.nextDouble(), u2 = at.nextDouble();
        EXPECT_EQ(filled[k], ChatterboxPipeline::normal(u1, u2));
    }
    for (std::size_t k = 0; k < 2 * filled.size(); ++k) (void)sequential.next();
    EXPECT_EQ(parallel.state, sequential.state);
    std::vector<float> few{1, 1, 1, 1, 1, 1};
    ChatterboxPipeline::fadeIn(few, 4);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(few[static_cast<std::size_t>(k)], 0.0f);
    EXPECT_NEAR(few[5], 0.25f, 1e-6f);
}

TEST(ChatterboxNanoSynthesizer, TenCodesGiveThirteenTokensAnd12480Samples) {
    auto script = scriptOf(alternating(10));
    ChatterboxNanoSynthesizer synth(nanoEngine(script));
    const auto out = synth.synthesize("a", 7);
    EXPECT_EQ(out.tokenCount, 13);
    EXPECT_EQ(out.decodeSteps, 11);
    ASSERT_EQ(out.samples.size(), 12480u);
    for (int k = 0; k < 480; ++k) EXPECT_EQ(out.samples[static_cast<std::size_t>(k)], 0.0f);
    EXPECT_EQ(script->flowTokens.size(), 23u);
    EXPECT_EQ(script->flowTokens.back(), 4299);
    EXPECT_EQ(script->stateNamesSeen.size(), 24u);
    // Equal seeds, equal audio; another seed, other audio.
    script->decodeCalls = 0;
    EXPECT_EQ(synth.synthesize("a", 7).samples, out.samples);
    script->decodeCalls = 0;
    EXPECT_NE(synth.synthesize("a", 8).samples, out.samples);
}

TEST(ChatterboxNanoSynthesizer, BudgetsAndFailures) {
    // A prompt of 497 tokens leaves no room: the first code fails.
    auto full = scriptOf({5});
    const auto e = chatterboxError([&] { ChatterboxNanoSynthesizer(nanoEngine(full, 497)).synthesize("a", 1); });
    EXPECT_EQ(e.kind(), ChatterboxError::Kind::generationTooLong);
    EXPECT_EQ(e.tokens(), 1);
    EXPECT_EQ(e.budget(), 0);
    // Only ids of 6561 and above before the stop: nothing to speak.
    auto special = scriptOf({6561, 6561});
    EXPECT_EQ(chatterboxError([&] { ChatterboxNanoSynthesizer(nanoEngine(special)).synthesize("a", 1); }).detail(),
              "no speech tokens generated");
    // With c conditioning rows the text may take 511 − c tokens: "A" + "a"×k + "." is k + 2 tokens.
    auto text = scriptOf({5});
    ChatterboxNanoSynthesizer synth(nanoEngine(text, 10, 400));
    EXPECT_NO_THROW(synth.synthesize("a" + std::string(109, 'a'), 1));
    const auto tooLong = chatterboxError([&] { synth.synthesize("a" + std::string(110, 'a'), 1); });
    EXPECT_EQ(tooLong.kind(), ChatterboxError::Kind::textTooLong);
    EXPECT_EQ(tooLong.tokens(), 112);
    EXPECT_EQ(tooLong.budget(), 111);
}

TEST(ChatterboxManagers, LoadOnceAndLogSummaries) {
    EXPECT_EQ(ChatterboxManager::summary(48000, 50, 0.1234, 2.5, 51, 0.2, 0.3),
              "Synthesized 2.00s (50 tokens): prefill 123ms, decode 49.0ms/token, flow 200ms, vocoder 300ms");
    EXPECT_EQ(ChatterboxManager::summary(48960, 51, 0, 0, 0, 0, 0).rfind("Synthesized 2.04s (51 tokens): prefill 0ms, decode 0.0ms/token", 0), 0u);

    auto log = std::make_shared<MemorySystemLog>();
    auto previous = AppLogger::systemLog();
    AppLogger::setSystemLog(log);
    int loads = 0;
    auto script = scriptOf({5, 6});
    ChatterboxManager manager([&](const ProgressHandler&, std::stop_token) {
        ++loads;
        return multilingualEngine(script);
    });
    const auto audio = manager.synthesize("a", "en", 3);
    manager.initialize();
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(audio.sampleRate, 24000);
    const auto lines = log->messages("ChatterboxManager");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Chatterbox Multilingual models ready");
    EXPECT_EQ(lines[1].rfind("Synthesized 0.08s (2 tokens): prefill ", 0), 0u) << lines[1];

    int failures = 0;
    ChatterboxNanoManager nano(ChatterboxNanoOutputCapacity::standard, [&](ChatterboxNanoOutputCapacity, const ProgressHandler&, std::stop_token) -> ChatterboxNanoModels {
        if (failures++ == 0) throw std::runtime_error("offline");
        return nanoEngine(scriptOf({5}));
    });
    EXPECT_THROW(nano.synthesize("a"), std::runtime_error);
    EXPECT_EQ(nano.synthesize("a").samples.size(), 4u * 2 * 480);
    AppLogger::setSystemLog(previous);
    EXPECT_EQ(log->messages("ChatterboxNanoManager").front(), "Chatterbox Nano models ready (standard capacity)");
}

TEST(ChatterboxSynthesizer, AStopRequestEndsTheCall) {
    std::stop_source source;
    source.request_stop();
    auto script = scriptOf({5, 6});
    EXPECT_THROW(ChatterboxSynthesizer(multilingualEngine(script)).synthesize("a", "en", 1, {}, source.get_token()), SynthesisCancelled);
    EXPECT_EQ(static_cast<const ScriptedModel&>(*multilingualEngine(script).prefill).calls(), 0);
    EXPECT_THROW(ChatterboxNanoSynthesizer(nanoEngine(script)).synthesize("a", 1, {}, source.get_token()), SynthesisCancelled);
}
