// The token script filter and the French token suppression, alone and inside
// a decode.
#include "speech/asr/TdtDecoderV3.h"
#include "speech/asr/testing/FakeAsrKit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brannowick {
namespace {

constexpr int kBlank = 8192;

const Vocabulary kVocabulary{
    {1, "\u2581\u043f\u0440\u0438"}, // ▁при
    {2, "\u2581hello"},
    {3, "\u2581,"},
    {4, "\u2581\u03ac"},             // ▁ά
    {5, "\u2581\u0451"},             // ▁ё
    {6, "\u2581"},
    {7, "\u2581mir"},
    {8, "\u2581\u0434\u0430"},       // ▁да
    {42, "\u2581oui"},
    {506, "\u2581que"},
    {1502, "\u2581les"},
};

struct FilterCase {
    const char* name;
    int token;
    std::optional<Language> language;
    std::vector<int> ids;
    std::vector<float> logits;
    int wantToken;
    float wantConfidence;
};

TEST(TdtDecoderV3, ScriptFilterTable) {
    // Softmax weight of the logit 2 among {3, 2} and among {3, 2, 1}.
    const float softmax2 = static_cast<float>(std::exp(-1.0) / (1 + std::exp(-1.0)));
    const float softmax3 = static_cast<float>(std::exp(-1.0) / (1 + std::exp(-1.0) + std::exp(-2.0)));
    const std::vector<FilterCase> cases{
        {"cyrillic under german takes the best latin", 1, Language::german, {1, 7, 2}, {3, 2, 1}, 7, softmax3},
        {"no latin candidate keeps the token", 1, Language::german, {1, 8}, {3, 2}, 1, 0.4f},
        {"ascii letters are foreign to russian", 2, Language::russian, {2, 8}, {3, 2}, 8, softmax2},
        {"punctuation fits every script", 3, Language::russian, {3, 8}, {3, 2}, 3, 0.4f},
        {"greek tonos fits greek", 4, Language::greek, {4, 5}, {3, 2}, 4, 0.4f},
        {"cyrillic io is foreign to greek", 5, Language::greek, {5, 4}, {3, 2}, 4, softmax2},
        {"a bare boundary mark fits", 6, Language::russian, {6, 8}, {3, 2}, 6, 0.4f},
        {"a token outside the vocabulary stays", 99, Language::german, {99, 7}, {3, 2}, 99, 0.4f},
        {"the blank is never filtered", kBlank, Language::russian, {kBlank, 8}, {3, 2}, kBlank, 0.4f},
        {"no hint, no filter", 1, std::nullopt, {1, 7}, {3, 2}, 1, 0.4f},
    };
    for (const auto& c : cases) {
        int token = c.token;
        float confidence = 0.4f;
        TdtDecoderV3::applyScriptFilter(token, confidence, c.ids, c.logits, c.language, &kVocabulary, kBlank);
        EXPECT_EQ(token, c.wantToken) << c.name;
        EXPECT_NEAR(confidence, c.wantConfidence, 1e-6) << c.name;
    }
    // Missing inputs leave the decision alone.
    int token = 1;
    float confidence = 0.4f;
    TdtDecoderV3::applyScriptFilter(token, confidence, std::nullopt, std::vector<float>{1}, Language::german, &kVocabulary, kBlank);
    TdtDecoderV3::applyScriptFilter(token, confidence, std::vector<int>{7}, std::vector<float>{1}, Language::german, nullptr, kBlank);
    TdtDecoderV3::applyScriptFilter(token, confidence, std::vector<int>{}, std::vector<float>{}, Language::german, &kVocabulary, kBlank);
    EXPECT_EQ(token, 1);
}

TEST(TdtDecoderV3, FrenchSuppression) {
    EXPECT_EQ(TdtDecoderV3::frenchSuppressedTokenIds().size(), 44u);
    const std::vector<int> ids{506, kBlank, 1502, 42};
    const std::vector<float> logits{4, 3, 2, 1};
    int token = 506;
    float confidence = 0.9f;
    TdtDecoderV3::applyFrenchTokenSuppression(token, confidence, ids, logits, kVocabulary, kBlank);
    EXPECT_EQ(token, 42);
    const double sum = std::exp(0.0) + std::exp(-1.0) + std::exp(-2.0) + std::exp(-3.0);
    EXPECT_NEAR(confidence, std::exp(-3.0) / sum, 1e-6);

    // Nothing acceptable: the suppressed token is emitted after all.
    token = 506;
    confidence = 0.9f;
    TdtDecoderV3::applyFrenchTokenSuppression(token, confidence, std::vector<int>{506, 1502, 8}, std::vector<float>{3, 2, 1},
                                              kVocabulary, kBlank);
    EXPECT_EQ(token, 506);
    EXPECT_EQ(confidence, 0.9f);
    // Ids outside the set are left alone, and an empty vocabulary accepts no candidate.
    token = 42;
    TdtDecoderV3::applyFrenchTokenSuppression(token, confidence, ids, logits, kVocabulary, kBlank);
    EXPECT_EQ(token, 42);
    token = 506;
    TdtDecoderV3::applyFrenchTokenSuppression(token, confidence, ids, logits, Vocabulary{}, kBlank);
    EXPECT_EQ(token, 506);
}

TEST(TdtDecoderV3, AHintReadsTopKAndFiltersInsideTheDecode) {
    using D = testing::ScriptedJoint::Decision;
    const auto encoder = testing::frameIndexEncoderOutput(6, 16);
    const ASRConfig config = ASRConfig().withEncoderHiddenSize(16);
    const TdtDecoderV3 decoder(config);
    const std::set<int> none;

    testing::FakePredictionNetwork network;
    testing::ScriptedJoint joint({D{1, 0.8f, 1}.withTopK(std::vector<int>{1, 7}, std::vector<float>{2, 1}),
                                  D{506, 0.8f, 1}.withTopK(std::vector<int>{506, 42}, std::vector<float>{2, 1})},
                                 D{kBlank, 0.9f, 0});
    TdtDecoderState state(2);
    TdtDecodeArguments args;
    args.isLastChunk = false;
    args.language = Language::french;
    args.vocabulary = &kVocabulary;
    args.punctuationTokenIds = &none;
    auto hyp = decoder.decode(encoder, 6, 6, network, joint, state, args);
    EXPECT_EQ(hyp.ySequence, (std::vector<int>{7, 42}));
    EXPECT_EQ(hyp.tokenDurations, (std::vector<int>{1, 1})); // the joint's own duration class stays

    // Without a hint the same joint decodes its own tokens and top-k is never read.
    testing::ScriptedJoint plain({D{1, 0.8f, 1}}, D{kBlank, 0.9f, 0});
    TdtDecoderState fresh(2);
    args.language.reset();
    hyp = decoder.decode(encoder, 6, 6, network, plain, fresh, args);
    EXPECT_EQ(hyp.ySequence, std::vector<int>{1});
}

} // namespace
} // namespace brannowick
