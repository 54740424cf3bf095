#include "speech/tts/SynthesisCancelled.h"
#include "speech/tts/g2p/G2PModel.h"
#include "speech/tts/g2p/MultilingualG2PModel.h"

#include "speech/foundation/AppLogger.h"
#include "speech/foundation/platform/MemorySystemLog.h"
#include "speech/foundation/ml/tests/runtime/RuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace brannowick;
using namespace rt_test;

namespace {

// Sets or clears "CI" for one test and restores it afterwards.
class CiVariable {
public:
    explicit CiVariable(bool set) {
        if (const char* v = std::getenv("CI")) saved_ = v;
        if (set) ::setenv("CI", "1", 1);
        else ::unsetenv("CI");
    }
    ~CiVariable() {
        if (saved_) ::setenv("CI", saved_->c_str(), 1);
        else ::unsetenv("CI");
    }

private:
    std::optional<std::string> saved_;
};

constexpr int kVocabulary = 12;

// A copy model: the encoder hands the input ids on as floats; at each
// position p the decoder scores highest the encoder id at p + 1, so the
// decoding reproduces the word's ids and then the end id.
void writeEnglishPair(const fs::path& folder) {
    writeModel(folder, program({{"input_ids", {1, 1}, {}, "int32", {1, -1}}},
                               "        tensor<fp32, [1, ?]> encoder_hidden_states = cast(dtype = string(\"fp32\"), x = input_ids)[name = string(\"c\")];",
                               {"encoder_hidden_states"}),
               nullptr, {}, "G2PEncoder.mlmodelc");
    std::vector<float> range(kVocabulary);
    for (int k = 0; k < kVocabulary; ++k) range[static_cast<std::size_t>(k)] = static_cast<float>(k);
    const std::string body =
        "        tensor<int32, [1, ?]> idx = sub(x = position_ids, y = int32(1))[name = string(\"idx\")];\n"
        "        tensor<fp32, [1, ?]> target = gather(axis = int32(1), batch_dims = int32(1), indices = idx, x = encoder_hidden_states)[name = string(\"g\")];\n"
        "        tensor<fp32, [1, ?, 1]> t3 = expand_dims(axes = tensor<int32, [1]>([-1]), x = target)[name = string(\"e\")];\n"
        "        tensor<fp32, [1, ?, " + std::to_string(kVocabulary) + "]> d = sub(x = t3, y = " + floats(range, {kVocabulary}) + ")[name = string(\"d\")];\n"
        "        tensor<fp32, [1, ?, " + std::to_string(kVocabulary) + "]> sq = mul(x = d, y = d)[name = string(\"sq\")];\n"
        "        tensor<fp32, [1, ?, " + std::to_string(kVocabulary) + "]> logits = mul(x = sq, y = fp32(-1))[name = string(\"n\")];";
    writeModel(folder, program({{"causal_mask", {1, 1, 1}, {}, "fp32", {1, -1, -1}},
                                {"decoder_input_ids", {1, 1}, {}, "int32", {1, -1}},
                                {"encoder_hidden_states", {1, 1}, {}, "fp32", {1, -1}},
                                {"position_ids", {1, 1}, {}, "int32", {1, -1}}},
                               body, {"logits"}),
               nullptr, {}, "G2PDecoder.mlmodelc");
}

void writeVocab(const fs::path& folder, const std::string& extra = "") {
    writeFile(folder / "g2p_vocab.json",
              R"({"grapheme_to_id": {"c": 5, "a": 6, "t": 7, "ch": 8}, "id_to_phoneme": {"5": "k", "6": "æ", "7": "t", "8": "tʃ", "x1": "?"})" +
                  extra + "}");
}

} // namespace

TEST(G2PModel, DecodesAWordThroughTheCompiledPair) {
    TempDir dir;
    writeEnglishPair(dir.path());
    writeVocab(dir.path());
    G2PModel model(dir.path());
    auto log = std::make_shared<MemorySystemLog>();
    auto previous = AppLogger::systemLog();
    AppLogger::setSystemLog(log);
    EXPECT_EQ(model.phonemize("cat"), (std::vector<std::string>{"k", "æ", "t"}));
    AppLogger::setSystemLog(previous);
    EXPECT_EQ(log->messages("G2PModel"),
              (std::vector<std::string>{"Loaded G2P vocab (3 graphemes, 4 phonemes)", "Loaded G2P CoreML models"}));
    // A key of two characters ("ch") is never used; a character outside the
    // vocabulary is the unknown id, dropped from the output.
    EXPECT_EQ(model.encoderInput("cab"), (std::vector<int32_t>{1, 5, 6, 3, 2}));
    EXPECT_EQ(model.phonemize("cab"), (std::vector<std::string>{"k", "æ"}));
    // An empty word runs the encoder on the two special ids; the end id comes first.
    EXPECT_EQ(model.encoderInput(""), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(model.phonemize(""), std::nullopt);
    // Without an end id within 64 steps the decoding stops with 64 ids.
    EXPECT_EQ(model.phonemize(std::string(80, 'c'))->size(), 64u);
    std::stop_source source;
    source.request_stop();
    EXPECT_THROW(model.phonemize("cat", source.get_token()), SynthesisCancelled);
    // Loaded once: the files are not read again.
    fs::remove_all(dir.path() / "G2PDecoder.mlmodelc");
    fs::remove(dir.path() / "g2p_vocab.json");
    EXPECT_NO_THROW(model.loadModels());
    EXPECT_EQ(model.phonemize("tact"), (std::vector<std::string>{"t", "æ", "k", "t"}));
}

TEST(G2PModel, SpecialIdsFromTheVocabularyAreDropped) {
    TempDir dir;
    writeEnglishPair(dir.path());
    // bos 0 and unk 7: "t" decodes to the unknown id and disappears.
    writeVocab(dir.path(), R"(, "bos_token_id": 0, "unk_token_id": 7)");
    G2PModel model(dir.path());
    EXPECT_EQ(model.phonemize("cat"), (std::vector<std::string>{"k", "æ"}));
}

TEST(G2PModel, MissingFilesAndTheCIEscape) {
    TempDir dir;
    G2PModel model(dir.path());
    {
        CiVariable ci(false);
        try {
            model.phonemize("cat");
            FAIL();
        } catch (const G2PModelError& e) {
            EXPECT_EQ(e.kind(), G2PModelError::Kind::vocabLoadFailed);
            EXPECT_EQ(std::string(e.what()), "Failed to load G2P g2p_vocab.json: g2p_vocab.json not found at " +
                                                 (dir.path() / "g2p_vocab.json").string());
        }
        writeVocab(dir.path());
        try {
            model.loadModels();
            FAIL();
        } catch (const G2PModelError& e) {
            EXPECT_EQ(std::string(e.what()), "Failed to load G2P CoreML model: G2PEncoder.mlmodelc not found at " +
                                                 (dir.path() / "G2PEncoder.mlmodelc").string());
        }
        writeFile(dir.path() / "g2p_vocab.json", R"({"grapheme_to_id": []})");
        EXPECT_THROW(model.loadModels(), G2PModelError);
    }
    CiVariable ci(true);
    auto log = std::make_shared<MemorySystemLog>();
    auto previous = AppLogger::systemLog();
    AppLogger::setSystemLog(log);
    EXPECT_EQ(model.phonemize("cat"), std::nullopt);
    AppLogger::setSystemLog(previous);
    const auto messages = log->messages("G2PModel");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "G2P unavailable in CI, returning nil for word: cat");
}

TEST(G2PModel, ArgmaxTakesTheLowestIdOnTiesAndRefusesOtherShapes) {
    auto logits = arrayOf({1, 2, 4}, {0, 0, 0, 0, 1, 3, 3, 2});
    EXPECT_EQ(g2p::argmaxAt(logits, 1), 1);
    EXPECT_EQ(g2p::argmaxAt(logits, 0), 0);
    EXPECT_EQ(g2p::argmaxAt(logits, g2p::lastPosition), 1);
    EXPECT_EQ(g2p::argmaxAt(logits, 2), std::nullopt);
    EXPECT_EQ(g2p::argmaxAt(arrayOf({8}, std::vector<float>(8)), 0), std::nullopt);
    EXPECT_EQ(g2p::argmaxAt(MultiArray({1, 1, 0}, MultiArrayDataType::Float32), 0), 0);
}

namespace {
// A fixed chain: the decoder's last token selects the next one through a
// table, spelling "ɒ u" + U+0301 with a 2 and a 300 mixed in, then the end id.
void writeMultilingualPair(const fs::path& folder) {
    writeModel(folder, program({{"attention_mask", {1, 1}, {}, "int32", {1, -1}}, {"input_ids", {1, 1}, {}, "int32", {1, -1}}},
                               "        tensor<fp32, [1, ?]> last_hidden_state = cast(dtype = string(\"fp32\"), x = input_ids)[name = string(\"c\")];",
                               {"last_hidden_state"}),
               nullptr, {}, "MultilingualG2PEncoder.mlmodelc");
    constexpr int V = 301;
    const std::vector<int> chain{0, 0xC9 + 3, 0x92 + 3, 0x20 + 3, 'u' + 3, 0xCC + 3, 0x81 + 3, 2, 300, 1};
    std::vector<float> table(static_cast<std::size_t>(V * V), 0.0f);
    for (std::size_t k = 0; k + 1 < chain.size(); ++k) table[static_cast<std::size_t>(chain[k] * V + chain[k + 1])] = 1.0f;
    WeightWriter weights;
    const auto offset = weights.addFp32(table);
    const std::string body = "        tensor<fp32, [301, 301]> table = const()[name = string(\"t\"), val = " + blob("fp32", {V, V}, offset) + "];\n"
                             "        tensor<fp32, [1, ?, 301]> logits = gather(axis = int32(0), indices = decoder_input_ids, x = table)[name = string(\"g\")];";
    writeModel(folder, program({{"decoder_input_ids", {1, 1}, {}, "int32", {1, -1}},
                                {"encoder_attention_mask", {1, 1}, {}, "int32", {1, -1}},
                                {"encoder_hidden_states", {1, 1}, {}, "fp32", {1, -1}}},
                               body, {"logits"}),
               &weights, {}, "MultilingualG2PDecoder.mlmodelc");
}
} // namespace

TEST(MultilingualG2PModel, DecodesBytesIntoCharacters) {
    TempDir dir;
    writeMultilingualPair(dir.path());
    MultilingualG2PModel model(dir.path());
    EXPECT_EQ(model.phonemize("bonjour", MultilingualG2PLanguage::french),
              (std::vector<std::string>{"\u0252", "u\u0301"}));
}

TEST(MultilingualG2PModel, InputsAndOutputDecoding) {
    const auto ids = MultilingualG2PModel::inputIds("bonjour", MultilingualG2PLanguage::french);
    std::vector<int32_t> expected;
    for (unsigned char c : std::string("<fra>: bonjour")) expected.push_back(c + 3);
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(MultilingualG2PModel::decodeTokens({}), std::nullopt);
    EXPECT_EQ(MultilingualG2PModel::decodeTokens({0, 2, 400}), std::nullopt);
    EXPECT_EQ(MultilingualG2PModel::decodeTokens({0xFF + 3}), std::nullopt);  // not UTF-8
    EXPECT_EQ(MultilingualG2PModel::decodeTokens({'a' + 3, '\t' + 3, '\n' + 3}), (std::vector<std::string>{"a", "\n"}));
}

TEST(MultilingualG2PModel, LanguagesAndVoices) {
    EXPECT_EQ(inputPrefix(MultilingualG2PLanguage::french), "<fra>: ");
    EXPECT_EQ(multilingualG2PLanguageFromRawValue("por-bz"), MultilingualG2PLanguage::brazilianPortuguese);
    EXPECT_EQ(multilingualG2PLanguageFromRawValue("FRA"), std::nullopt);
    for (auto l : allMultilingualG2PLanguages) EXPECT_EQ(multilingualG2PLanguageFromRawValue(rawValue(l)), l);
    EXPECT_EQ(multilingualG2PLanguageForVoice("zm_yunxi"), MultilingualG2PLanguage::mandarinChinese);
    EXPECT_EQ(multilingualG2PLanguageForVoice("af_heart"), MultilingualG2PLanguage::americanEnglish);
    EXPECT_EQ(multilingualG2PLanguageForVoice("ax_x"), std::nullopt);
    EXPECT_EQ(multilingualG2PLanguageForVoice("qf"), std::nullopt);
    EXPECT_EQ(multilingualG2PLanguageForVoice("z"), std::nullopt);
}

TEST(MultilingualG2PModel, MissingModelsAndTheCIEscape) {
    TempDir dir;
    MultilingualG2PModel model(dir.path());
    {
        CiVariable ci(false);
        try {
            model.phonemize("chat", MultilingualG2PLanguage::french);
            FAIL();
        } catch (const MultilingualG2PError& e) {
            EXPECT_EQ(e.kind(), MultilingualG2PError::Kind::modelLoadFailed);
            EXPECT_EQ(std::string(e.what()), "Failed to load multilingual G2P CoreML model: MultilingualG2PEncoder.mlmodelc not found at " +
                                                 (dir.path() / "MultilingualG2PEncoder.mlmodelc").string());
        }
    }
    CiVariable ci(true);
    EXPECT_EQ(model.phonemize("chat", MultilingualG2PLanguage::french), std::nullopt);
}
