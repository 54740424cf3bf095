#include "speech/tts/g2p/MultilingualG2PModel.h"

#include "speech/foundation/internal/TextUtil.h"
#include "speech/tts/SynthesisCancelled.h"
#include "speech/tts/g2p/G2PModel.h"
#include "speech/tts/internal/TtsUnicode.h"

namespace brannowick {

namespace {
struct LanguageInfo {
    MultilingualG2PLanguage language;
    std::string_view raw;
    char initial;
};
constexpr std::array<LanguageInfo, 9> kLanguages{{
    {MultilingualG2PLanguage::americanEnglish, "eng-us", 'a'},
    {MultilingualG2PLanguage::britishEnglish, "eng-uk", 'b'},
    {MultilingualG2PLanguage::spanish, "spa", 'e'},
    {MultilingualG2PLanguage::french, "fra", 'f'},
    {MultilingualG2PLanguage::hindi, "hin", 'h'},
    {MultilingualG2PLanguage::italian, "ita", 'i'},
    {MultilingualG2PLanguage::japanese, "jpn", 'j'},
    {MultilingualG2PLanguage::brazilianPortuguese, "por-bz", 'p'},
    {MultilingualG2PLanguage::mandarinChinese, "cmn", 'z'},
}};
} // namespace

std::string_view rawValue(MultilingualG2PLanguage language) {
    for (const auto& l : kLanguages)
        if (l.language == language) return l.raw;
    return {};
}

std::optional<MultilingualG2PLanguage> multilingualG2PLanguageFromRawValue(std::string_view raw) {
    for (const auto& l : kLanguages)
        if (l.raw == raw) return l.language;
    return std::nullopt;
}

std::string inputPrefix(MultilingualG2PLanguage language) { return "<" + std::string(rawValue(language)) + ">: "; }

std::optional<MultilingualG2PLanguage> multilingualG2PLanguageForVoice(std::string_view voice) {
    const auto characters = tts::graphemes(voice);
    if (characters.size() < 2 || (characters[1] != "f" && characters[1] != "m")) return std::nullopt;
    for (const auto& l : kLanguages)
        if (characters[0] == std::string(1, l.initial)) return l.language;
    return std::nullopt;
}

MultilingualG2PError MultilingualG2PError::modelLoadFailed(const std::string& detail) {
    return {Kind::modelLoadFailed, "Failed to load multilingual G2P CoreML model: " + detail};
}
MultilingualG2PError MultilingualG2PError::encoderPredictionFailed() {
    return {Kind::encoderPredictionFailed, "Multilingual G2P encoder prediction failed."};
}
MultilingualG2PError MultilingualG2PError::decoderPredictionFailed() {
    return {Kind::decoderPredictionFailed, "Multilingual G2P decoder prediction failed."};
}

MultilingualG2PModel::MultilingualG2PModel(std::optional<std::filesystem::path> folder)
    : logger_("com.brannowick.tts", "MultilingualG2PModel"), folder_(std::move(folder)) {}

MultilingualG2PModel& MultilingualG2PModel::shared() {
    static MultilingualG2PModel instance;
    return instance;
}

void MultilingualG2PModel::loadModels() {
    std::lock_guard lock(mutex_);
    loadLocked();
}

void MultilingualG2PModel::loadLocked() {
    if (encoder_ && decoder_) return;
    const auto folder = folder_ ? *folder_ : g2p::defaultFolder();
    for (const char* name : {"MultilingualG2PEncoder.mlmodelc", "MultilingualG2PDecoder.mlmodelc"})
        if (!std::filesystem::exists(folder / name))
            throw MultilingualG2PError::modelLoadFailed(std::string(name) + " not found at " + (folder / name).string());
    ml::ModelConfiguration configuration;
    configuration.computeUnits = ml::ComputeUnits::cpuOnly;
    encoder_ = ml::Model::load(folder / "MultilingualG2PEncoder.mlmodelc", configuration);
    decoder_ = ml::Model::load(folder / "MultilingualG2PDecoder.mlmodelc", configuration);
    logger_.info("Loaded multilingual G2P CoreML models from " + folder.string());
}

std::vector<int32_t> MultilingualG2PModel::inputIds(const std::string& word, MultilingualG2PLanguage language) {
    std::vector<int32_t> ids;
    for (unsigned char b : inputPrefix(language) + word) ids.push_back(static_cast<int32_t>(b) + byteOffset);
    return ids;
}

std::optional<std::vector<std::string>> MultilingualG2PModel::decodeTokens(const std::vector<int32_t>& tokens) {
    std::string bytes;
    for (int32_t t : tokens)
        if (t - byteOffset >= 0 && t - byteOffset <= 255) bytes.push_back(static_cast<char>(t - byteOffset));
    if (bytes.empty() || !internal::isValidUtf8(bytes)) return std::nullopt;
    std::vector<std::string> out;
    for (auto& character : tts::graphemes(bytes))
        if (character.find_first_not_of(" \t") != std::string::npos) out.push_back(std::move(character));
    return out;
}

std::optional<std::vector<std::string>> MultilingualG2PModel::phonemize(const std::string& word, MultilingualG2PLanguage language,
                                                                      std::stop_token stop) {
    std::lock_guard lock(mutex_);
    try {
        loadLocked();
    } catch (const std::exception&) {
        if (!g2p::runningInCI()) throw;
        logger_.warning("Multilingual G2P unavailable in CI, returning nil for word: " + word);
        return std::nullopt;
    }
    const auto ids = inputIds(word, language);
    const auto inputs = g2p::idRow(ids);
    const auto mask = g2p::idRow(std::vector<int32_t>(ids.size(), 1));
    ml::MultiArray hidden;
    try {
        auto out = encoder_->prediction(ml::DictionaryFeatureProvider(
            {{"input_ids", ml::FeatureValue::fromMultiArray(inputs)}, {"attention_mask", ml::FeatureValue::fromMultiArray(mask)}}));
        auto value = out->featureValue("last_hidden_state");
        if (!value) throw MultilingualG2PError::encoderPredictionFailed();
        hidden = value->multiArrayValue();
    } catch (const MultilingualG2PError&) {
        throw;
    } catch (const std::exception&) {
        throw MultilingualG2PError::encoderPredictionFailed();
    }
    std::vector<int32_t> sequence{padTokenId};
    std::vector<int32_t> generated;
    for (int step = 0; step < maxDecodeSteps; ++step) {
        throwIfStopRequested(stop);
        std::optional<int64_t> token;
        try {
            auto out = decoder_->prediction(ml::DictionaryFeatureProvider({
                {"decoder_input_ids", ml::FeatureValue::fromMultiArray(g2p::idRow(sequence))},
                {"encoder_hidden_states", ml::FeatureValue::fromMultiArray(hidden)},
                {"encoder_attention_mask", ml::FeatureValue::fromMultiArray(mask)},
            }));
            auto logits = out->featureValue("logits");
            if (!logits) throw MultilingualG2PError::decoderPredictionFailed();
            // A logits array without dimensions is a malformed model: the
            // vocabulary size cannot be read.
            token = g2p::argmaxAt(logits->multiArrayValue(), g2p::lastPosition);
        } catch (const MultilingualG2PError&) {
            throw;
        } catch (const std::exception&) {
            throw MultilingualG2PError::decoderPredictionFailed();
        }
        if (!token) throw MultilingualG2PError::decoderPredictionFailed();
        if (*token == eosTokenId) break;
        generated.push_back(static_cast<int32_t>(*token));
        sequence.push_back(static_cast<int32_t>(*token));
    }
    return decodeTokens(generated);
}

} // namespace brannowick
