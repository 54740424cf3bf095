#include "speech/tts/g2p/G2PModel.h"

#include "speech/tts/SynthesisCancelled.h"
#include "speech/tts/TtsCacheDirectory.h"
#include "speech/tts/internal/TtsUnicode.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

namespace brannowick {

G2PModelError G2PModelError::vocabLoadFailed(const std::string& m) {
    return {Kind::vocabLoadFailed, "Failed to load G2P g2p_vocab.json: " + m};
}
G2PModelError G2PModelError::modelLoadFailed(const std::string& m) {
    return {Kind::modelLoadFailed, "Failed to load G2P CoreML model: " + m};
}
G2PModelError G2PModelError::encoderPredictionFailed() { return {Kind::encoderPredictionFailed, "G2P encoder prediction failed."}; }
G2PModelError G2PModelError::decoderPredictionFailed() { return {Kind::decoderPredictionFailed, "G2P decoder prediction failed."}; }

namespace g2p {

std::filesystem::path defaultFolder() { return TtsCacheDirectory::ensure() / "Models" / "kokoro"; }

bool runningInCI() { return std::getenv("CI") != nullptr; }

std::optional<int64_t> argmaxAt(const ml::MultiArray& logits, int64_t position) {
    const auto& shape = logits.shape();
    if (shape.size() != 3 || shape[0] < 1 || shape[1] < 1) return std::nullopt;
    if (position == lastPosition) position = shape[1] - 1;
    if (position < 0 || position >= shape[1]) return std::nullopt;
    const int64_t vocabulary = shape[2];
    int64_t best = 0;
    double bestValue = -std::numeric_limits<double>::infinity();
    for (int64_t v = 0; v < vocabulary; ++v) {
        const int64_t index[3] = {0, position, v};
        const double value = logits.valueAt(index);
        if (value > bestValue) {
            bestValue = value;
            best = v;
        }
    }
    return best;
}

ml::MultiArray idRow(const std::vector<int32_t>& ids) {
    ml::MultiArray a({1, static_cast<int64_t>(ids.size())}, ml::MultiArrayDataType::Int32);
    std::copy(ids.begin(), ids.end(), a.data<int32_t>());
    return a;
}

} // namespace g2p

namespace {

std::string readWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::filesystem::filesystem_error("cannot open", file, std::make_error_code(std::errc::io_error));
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

ml::ModelConfiguration cpuOnly() {
    ml::ModelConfiguration c;
    c.computeUnits = ml::ComputeUnits::cpuOnly;
    return c;
}

} // namespace

G2PModel::G2PModel(std::optional<std::filesystem::path> folder)
    : logger_("com.brannowick.tts", "G2PModel"), folder_(std::move(folder)) {}

G2PModel& G2PModel::shared() {
    static G2PModel instance;
    return instance;
}

void G2PModel::loadModels() {
    std::lock_guard lock(mutex_);
    loadLocked();
}

void G2PModel::loadLocked() {
    if (graphemeToId_ && encoder_ && decoder_) return;
    const auto folder = folder_ ? *folder_ : g2p::defaultFolder();
    const auto vocabFile = folder / "g2p_vocab.json";
    if (!std::filesystem::exists(vocabFile)) throw G2PModelError::vocabLoadFailed("g2p_vocab.json not found at " + vocabFile.string());
    const auto json = nlohmann::json::parse(readWhole(vocabFile));
    if (!json.is_object() || !json.contains("grapheme_to_id") || !json["grapheme_to_id"].is_object() ||
        !json.contains("id_to_phoneme") || !json["id_to_phoneme"].is_object())
        throw G2PModelError::vocabLoadFailed("invalid JSON structure");
    std::unordered_map<std::string, int64_t> graphemes;
    for (const auto& [key, value] : json["grapheme_to_id"].items()) {
        if (tts::graphemes(key).size() != 1) continue;
        if (!value.is_number_integer()) throw G2PModelError::vocabLoadFailed("invalid JSON structure");
        graphemes.emplace(key, value.get<int64_t>());
    }
    std::unordered_map<int64_t, std::string> phonemes;
    for (const auto& [key, value] : json["id_to_phoneme"].items()) {
        const auto id = tts::readInteger(key);
        if (!id) continue;
        if (!value.is_string()) throw G2PModelError::vocabLoadFailed("invalid JSON structure");
        phonemes.emplace(*id, value.get<std::string>());
    }
    graphemeToId_ = std::move(graphemes);
    idToPhoneme_ = std::move(phonemes);
    auto special = [&](const char* key, int64_t& field) {
        if (json.contains(key) && json[key].is_number_integer()) field = json[key].get<int64_t>();
    };
    special("bos_token_id", bosTokenId_);
    special("eos_token_id", eosTokenId_);
    special("unk_token_id", unkTokenId_);
    logger_.info("Loaded G2P vocab (" + std::to_string(graphemeToId_->size()) + " graphemes, " +
                 std::to_string(idToPhoneme_->size()) + " phonemes)");
    for (const char* name : {"G2PEncoder.mlmodelc", "G2PDecoder.mlmodelc"})
        if (!std::filesystem::exists(folder / name))
            throw G2PModelError::modelLoadFailed(std::string(name) + " not found at " + (folder / name).string());
    encoder_ = ml::Model::load(folder / "G2PEncoder.mlmodelc", cpuOnly());
    decoder_ = ml::Model::load(folder / "G2PDecoder.mlmodelc", cpuOnly());
    logger_.info("Loaded G2P CoreML models");
}

std::vector<int32_t> G2PModel::encoderInput(const std::string& word) const {
    auto narrow = [](int64_t id) {
        if (id < std::numeric_limits<int32_t>::min() || id > std::numeric_limits<int32_t>::max())
            throw G2PModelError::encoderPredictionFailed();
        return static_cast<int32_t>(id);
    };
    std::vector<int32_t> ids{narrow(bosTokenId_)};
    for (const auto& character : tts::graphemes(word)) {
        int64_t id = unkTokenId_;
        if (graphemeToId_)
            if (auto it = graphemeToId_->find(character); it != graphemeToId_->end()) id = it->second;
        ids.push_back(narrow(id));
    }
    ids.push_back(narrow(eosTokenId_));
    return ids;
}

std::optional<std::vector<std::string>> G2PModel::phonemize(const std::string& word, std::stop_token stop) {
    std::lock_guard lock(mutex_);
    try {
        loadLocked();
    } catch (const std::exception&) {
        if (!g2p::runningInCI()) throw;
        logger_.warning("G2P unavailable in CI, returning nil for word: " + word);
        return std::nullopt;
    }
    if (!graphemeToId_ || !idToPhoneme_ || !encoder_ || !decoder_) return std::nullopt;

    ml::MultiArray hidden;
    try {
        auto out = encoder_->prediction(ml::DictionaryFeatureProvider({{"input_ids", ml::FeatureValue::fromMultiArray(g2p::idRow(encoderInput(word)))}}));
        auto value = out->featureValue("encoder_hidden_states");
        if (!value) throw G2PModelError::encoderPredictionFailed();
        hidden = value->multiArrayValue();
    } catch (const G2PModelError&) {
        throw;
    } catch (const std::exception&) {
        throw G2PModelError::encoderPredictionFailed();
    }

    std::vector<int32_t> sequence{static_cast<int32_t>(bosTokenId_)};
    for (int step = 0; step < maxDecodeSteps; ++step) {
        throwIfStopRequested(stop);
        const auto length = static_cast<int64_t>(sequence.size());
        std::vector<int32_t> positions(sequence.size());
        for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = static_cast<int32_t>(i + 2);
        ml::MultiArray mask({1, length, length}, ml::MultiArrayDataType::Float32);
        float* m = mask.data<float>();
        for (int64_t r = 0; r < length; ++r)
            for (int64_t c = 0; c < length; ++c) m[r * length + c] = c <= r ? 0.0f : -10000.0f;
        std::optional<int64_t> next;
        try {
            auto out = decoder_->prediction(ml::DictionaryFeatureProvider({
                {"decoder_input_ids", ml::FeatureValue::fromMultiArray(g2p::idRow(sequence))},
                {"encoder_hidden_states", ml::FeatureValue::fromMultiArray(hidden)},
                {"position_ids", ml::FeatureValue::fromMultiArray(g2p::idRow(positions))},
                {"causal_mask", ml::FeatureValue::fromMultiArray(mask)},
            }));
            auto logits = out->featureValue("logits");
            if (!logits) throw G2PModelError::decoderPredictionFailed();
            next = g2p::argmaxAt(logits->multiArrayValue(), length - 1);
        } catch (const G2PModelError&) {
            throw;
        } catch (const std::exception&) {
            throw G2PModelError::decoderPredictionFailed();
        }
        if (!next) throw G2PModelError::decoderPredictionFailed();
        if (*next == eosTokenId_) break;
        sequence.push_back(static_cast<int32_t>(*next));
    }

    std::vector<std::string> phonemes;
    for (int32_t id : sequence) {
        if (id == 0 || id == bosTokenId_ || id == eosTokenId_ || id == unkTokenId_) continue;
        if (auto it = idToPhoneme_->find(id); it != idToPhoneme_->end()) phonemes.push_back(it->second);
    }
    if (phonemes.empty()) return std::nullopt;
    return phonemes;
}

} // namespace brannowick
