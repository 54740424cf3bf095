// One pass (length policies, encoder inputs, output checks) and the
// empty-decode recovery around it.
#include "speech/asr/ASRError.h"
#include "speech/asr/MLArrayCache.h"
#include "speech/asr/tests/ManagerTestSupport.h"

#include <cmath>

namespace brannowick {
namespace {

using namespace asr_test;
using Policy = AsrManager::InferenceLengthPolicy;

// A padded 240000-sample window holding `audio`.
std::vector<float> padded(std::vector<float> audio) {
    audio.resize(240000, 0.0f);
    return audio;
}

TEST(InferenceLengthPolicy, DescriptionsAndRecoveryOrder) {
    struct Case {
        int64_t raw;
        const char* text;
    };
    for (const Case& c : std::vector<Case>{{0, "actual"}, {1, "encoderFull"}, {2, "preprocessorFull"}, {4, "trimmedTail"},
                                           {5, "encoderFull+trimmedTail"}, {6, "preprocessorFull+trimmedTail"},
                                           {7, "encoderFull+preprocessorFull+trimmedTail"}})
        EXPECT_EQ(Policy{c.raw}.description(), c.text);
    std::vector<int64_t> raws;
    for (const auto& p : AsrManager::recoveryLengthPolicies()) raws.push_back(p.rawValue);
    EXPECT_EQ(raws, (std::vector<int64_t>{1, 2, 4, 5, 6}));
}

TEST(AsrManager, SpeechGate) {
    const auto loud = testing::makeAudio(std::vector<testing::FrameSpec>(30, testing::blank())); // 38400 samples
    const auto quiet = testing::makeAudio(std::vector<testing::FrameSpec>(30, testing::quiet()));
    struct Case {
        const std::vector<float>* buffer;
        int64_t valid;
        bool open;
    };
    for (const Case& c : std::vector<Case>{{&loud, 31999, false}, {&loud, 32000, true}, {&loud, 1000000, true}, {&quiet, 38400, false},
                                           {&loud, -5, false}})
        EXPECT_EQ(AsrManager::hasSpeechForRecovery(*c.buffer, c.valid), c.open) << c.valid;
    // The threshold is the float 0.003 compared in double precision.
    const std::vector<float> edge(32000, 0.003f);
    EXPECT_EQ(AsrManager::hasSpeechForRecovery(edge, 32000), std::sqrt(static_cast<double>(0.003f * 0.003f)) >= 0.003f);
}

TEST(AsrManager, LengthPoliciesReachTheModels) {
    Rig rig;
    auto state = TdtDecoderState(2);
    const auto window = padded(clip(40, {{10, 11}, {33, 33}, {35, 35}, {36, 36}, {37, 37}}, testing::blank())); // 51200 samples
    AsrManager::DecodeArguments args;
    args.isLastChunk = false; // no final flush: the fakes would repeat the last frame's token

    // trimmedTail of 48000 valid samples: samples 44800 ..< 48000 silenced, 35 frames decoded.
    auto outcome = rig.manager.executeInference(window, 48000, std::nullopt, Policy::trimmedTail, state, args);
    EXPECT_EQ(outcome.hypothesis.ySequence, (std::vector<int>{11, 33}));
    EXPECT_EQ(rig.kit.preprocessor->audioLengths().back(), 44800);
    EXPECT_EQ(outcome.encoderSequenceLength, 35);
    EXPECT_EQ(window[35 * 1280], 0.5f); // the caller's buffer is untouched

    // trimmedTail of 33000: t = 32000.
    state = TdtDecoderState(2);
    rig.manager.executeInference(window, 33000, std::nullopt, Policy::trimmedTail, state, args);
    EXPECT_EQ(rig.kit.preprocessor->audioLengths().back(), 32000);

    // preprocessorFull: the whole buffer as length; encoderFull: the mel's full time length.
    state = TdtDecoderState(2);
    rig.manager.executeInference(window, 48000, std::nullopt, Policy::preprocessorFull, state, args);
    EXPECT_EQ(rig.kit.preprocessor->audioLengths().back(), 240000);
    state = TdtDecoderState(2);
    rig.manager.executeInference(window, 48000, std::nullopt, Policy::encoderFull, state, args);
    EXPECT_EQ(rig.kit.encoder->melLengths().back(), 188);
    EXPECT_EQ(rig.kit.preprocessor->audioLengths().back(), 48000);

    // Known frames cap the decode.
    state = TdtDecoderState(2);
    outcome = rig.manager.executeInference(window, 48000, 20, Policy{}, state, args);
    EXPECT_EQ(outcome.hypothesis.ySequence, std::vector<int>{11});
}

TEST(AsrManager, EncoderInputs) {
    const auto mel = ml::FeatureValue::fromMultiArray(ml::MultiArray({1, 2, 188}, ml::MultiArrayDataType::Float32));
    ml::MultiArray length({1}, ml::MultiArrayDataType::Int32);
    length.setValue(0, 40);
    const auto preOut = std::make_shared<ml::DictionaryFeatureProvider>(
        std::map<std::string, ml::FeatureValue>{{"mel", mel}, {"mel_length", ml::FeatureValue::fromMultiArray(length)}});
    const ml::DictionaryFeatureProvider fallback({{"audio_signal", mel}, {"audio_length", ml::FeatureValue::fromMultiArray(length)}});

    const testing::FakeEncoder complete;
    EXPECT_EQ(AsrManager::buildEncoderInputs(complete, preOut, fallback), preOut);

    struct NeedsMore final : testing::FakeModel {
        explicit NeedsMore(std::string extra) : FakeModel({"mel", "mel_length", std::move(extra)}, {"encoder"}) {}
        std::unique_ptr<ml::FeatureProvider> predict(const ml::FeatureProvider&, const ml::PredictionOptions&) const override { return nullptr; }
    };
    const auto gathered = AsrManager::buildEncoderInputs(NeedsMore("audio_length"), preOut, fallback);
    EXPECT_EQ(gathered->featureNames(), (std::set<std::string>{"audio_length", "mel", "mel_length"}));
    try {
        AsrManager::buildEncoderInputs(NeedsMore("speaker"), preOut, fallback);
        FAIL();
    } catch (const ASRError& e) {
        EXPECT_EQ(e.message(), "Missing required encoder input: speaker. Available inputs: mel, mel_length, fallback inputs: audio_length, "
                               "audio_signal");
    }

    const auto full = AsrManager::applyEncoderFullLength(preOut);
    EXPECT_NE(full, preOut);
    EXPECT_EQ(full->featureValue("mel_length")->multiArrayValue().value(0), 188);
    EXPECT_EQ(full->featureValue("mel_length")->multiArrayValue().dataType(), ml::MultiArrayDataType::Int32);
    EXPECT_EQ(length.value(0), 40); // the original is not changed
    const std::shared_ptr<const ml::FeatureProvider> noMel = std::make_shared<ml::DictionaryFeatureProvider>(fallback.features());
    EXPECT_EQ(AsrManager::applyEncoderFullLength(noMel), noMel);
}

TEST(AsrManager, MissingEncoderOutputsAndTheBufferGoesBack) {
    // A version said to fuse its encoder but whose preprocessor makes only mel features.
    auto kit = FakeAsrKit::make(AsrModelVersion::tdtCtc110m);
    auto melOnly = std::make_shared<testing::FakePreprocessor>();
    kit.models.preprocessor = melOnly;
    AsrManager manager(ASRConfig::defaultConfig(), kit.models);
    TdtDecoderState state(1);
    const auto window = padded(clip(10, {}));
    const auto spares = MLArrayCache::shared()->spareCount({1, 240000}, ml::MultiArrayDataType::Float32);
    try {
        manager.executeInference(window, 12800, std::nullopt, Policy{}, state, {});
        FAIL();
    } catch (const ASRError& e) {
        EXPECT_EQ(std::string(e.what()), "ASR processing failed: Invalid encoder output");
    }
    EXPECT_GE(MLArrayCache::shared()->spareCount({1, 240000}, ml::MultiArrayDataType::Float32), std::max<std::size_t>(spares, 1));
}

// A v3 rig whose encoder decodes nothing unless given the full mel length:
// the first pass comes back empty, the encoderFull and preprocessorFull
// retries see the audio.
struct RecoveryRig : Rig {
    explicit RecoveryRig(AsrModelVersion version = AsrModelVersion::v3)
        : Rig(version, testing::FakeEncoder::Layout::hiddenFirst, true) {}
    AsrManager::InferenceOutcome run(const std::vector<float>& audio, AsrManager::DecodeArguments args = {}) {
        const auto window = padded(audio);
        return manager.executeInferenceWithRecovery(window, static_cast<int>(audio.size()), std::nullopt, state, args);
    }
};

TEST(AsrManager, EmptyDecodeRecovery) {
    CapturedLog log;
    RecoveryRig rig;
    const auto outcome = rig.run(clip(50, {{10, 21}, {20, 22}})); // 64000 samples
    EXPECT_EQ(outcome.hypothesis.ySequence, (std::vector<int>{21, 22}));
    EXPECT_EQ(rig.kit.encoder->predictions.load(), 2);
    EXPECT_TRUE(log.log->contains("Empty decode of 4.0 s of speech recovered with the encoderFull length policy (#909): 2 tokens"));
    // The caller's state is the accepted retry's: priming plus two tokens.
    EXPECT_EQ(rig.state.lastToken, 22);
    EXPECT_EQ(rig.state.hiddenState.value(0), 3.0);
}

TEST(AsrManager, RecoveryIsNotTried) {
    struct Case {
        const char* name;
        AsrModelVersion version;
        std::vector<float> audio;
        std::optional<int> firstEmittedFrame;
    };
    const std::vector<Case> cases{
        {"1.5 s of loud audio", AsrModelVersion::v3, clip(18, {{5, 21}, {10, 22}}, testing::blank()), std::nullopt},
        {"31999 samples", AsrModelVersion::v3, [] { auto a = clip(30, {{5, 21}, {10, 22}}); a.resize(31999); return a; }(), std::nullopt},
        {"2 s of quiet", AsrModelVersion::v3, clip(30, {}, testing::quiet()), std::nullopt},
        {"v2", AsrModelVersion::v2, clip(50, {{10, 21}, {20, 22}}), std::nullopt},
        {"tdtCtc110m", AsrModelVersion::tdtCtc110m, clip(50, {{10, 21}, {20, 22}}), std::nullopt},
    };
    for (const auto& c : cases) {
        RecoveryRig rig(c.version);
        rig.state = TdtDecoderState(decoderLayers(c.version));
        const auto outcome = rig.run(c.audio);
        if (!hasFusedEncoder(c.version)) {
            EXPECT_TRUE(outcome.hypothesis.ySequence.empty()) << c.name;
        }
        EXPECT_EQ(rig.kit.preprocessor->predictions.load(), 1) << c.name;
    }
}

TEST(AsrManager, OnlySuppressedTokensAreNotRetried) {
    Rig rig; // an encoder that decodes normally
    AsrManager::DecodeArguments args;
    args.firstEmittedFrame = 1000;
    const auto window = padded(clip(50, {{10, 21}, {20, 22}}));
    const auto outcome = rig.manager.executeInferenceWithRecovery(window, 64000, std::nullopt, rig.state, args);
    EXPECT_TRUE(outcome.hypothesis.ySequence.empty());
    EXPECT_EQ(outcome.hypothesis.suppressedTokens, (std::vector<int>{21, 22}));
    EXPECT_EQ(rig.kit.preprocessor->predictions.load(), 1);
}

TEST(AsrManager, RetriesNeedTwoConfidentTokens) {
    {
        // One token with 0.9 is refused every time: five retries, then the empty first result.
        CapturedLog log;
        RecoveryRig rig;
        const auto outcome = rig.run(clip(50, {{10, 21}}));
        EXPECT_TRUE(outcome.hypothesis.ySequence.empty());
        EXPECT_EQ(rig.kit.preprocessor->predictions.load(), 6);
        EXPECT_FALSE(log.log->contains("Empty decode"));
        EXPECT_EQ(rig.state.hiddenState.value(0), 1.0); // as the first pass left it (priming only)
    }
    {
        // 0.6 and 0.8: a mean of exactly 0.7 is accepted.
        RecoveryRig rig;
        rig.kit.joint->tokenProbabilities = {{21, 0.6f}, {22, 0.8f}};
        EXPECT_EQ(rig.run(clip(50, {{10, 21}, {20, 22}})).hypothesis.ySequence.size(), 2u);
    }
    {
        // The encoderFull retry is refused, preprocessorFull is accepted, trimmedTail never runs.
        CapturedLog log;
        RecoveryRig rig;
        int encoderRuns = 0;
        rig.kit.encoder->beforePrediction = [&] { rig.kit.joint->tokenProbability = ++encoderRuns == 2 ? 0.5f : 0.9f; };
        const auto outcome = rig.run(clip(50, {{10, 21}, {20, 22}}));
        EXPECT_EQ(outcome.hypothesis.ySequence.size(), 2u);
        EXPECT_EQ(encoderRuns, 3);
        EXPECT_TRUE(log.log->contains("recovered with the preprocessorFull length policy (#909): 2 tokens"));
    }
    {
        // An error of a retry ends the recovery.
        RecoveryRig rig;
        int encoderRuns = 0;
        rig.kit.encoder->beforePrediction = [&] {
            if (++encoderRuns == 2) throw ASRError::processingFailed("encoder broke");
        };
        EXPECT_THROW(rig.run(clip(50, {{10, 21}, {20, 22}})), ASRError);
        EXPECT_EQ(encoderRuns, 2);
    }
}

TEST(AsrManager, HintsTheVersionCannotUseAreLoggedAndDropped) {
    CapturedLog log;
    struct Case {
        AsrModelVersion version;
        const char* line;
    };
    for (const Case& c : std::vector<Case>{
             {AsrModelVersion::v2, "Ignoring `language` hint: script filtering requires the v3 joint decoder; loaded model is v2."},
             {AsrModelVersion::tdtCtc110m,
              "Ignoring `language` hint: script filtering requires the v3 joint decoder; loaded model is tdtCtc110m."},
             {AsrModelVersion::tdtJa, "Ignoring `language` hint for tdtJa: TokenLanguageFilter currently supports Latin/Cyrillic only; "
                                      "Japanese output is always kept."}}) {
        Rig rig(c.version);
        rig.state = TdtDecoderState(decoderLayers(c.version));
        rig.kit.joint->topKIds = std::vector<int>{1};
        rig.kit.joint->topKLogits = std::vector<float>{1.0f};
        EXPECT_EQ(rig.transcribe(clip(20, {{5, 150}}), Language::russian).text, "t150"); // not filtered
        EXPECT_TRUE(log.log->contains(c.line)) << c.line;
    }
    // The v3 family filters: the Latin piece gives way to the Cyrillic candidate under a Russian hint.
    Rig v3;
    auto models = v3.kit.models;
    models.vocabulary[1] = "\u2581\u0434\u0430";
    v3.manager.loadModels(models);
    v3.kit.joint->topKIds = std::vector<int>{150, 1};
    v3.kit.joint->topKLogits = std::vector<float>{2.0f, 1.0f};
    EXPECT_EQ(v3.transcribe(clip(20, {{5, 150}}), Language::russian).text, "\u0434\u0430");
}

} // namespace
} // namespace brannowick
