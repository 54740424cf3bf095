#include "speech/asr/streaming/NemotronStreamingConfig.h"

#include "speech/asr/ASRError.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

namespace brannowick {

const std::vector<NemotronChunkSize>& allNemotronChunkSizes() {
    static const std::vector<NemotronChunkSize> all{NemotronChunkSize::ms2240, NemotronChunkSize::ms1120, NemotronChunkSize::ms560};
    return all;
}

std::optional<NemotronChunkSize> nemotronChunkSizeFromRaw(int64_t milliseconds) {
    for (auto size : allNemotronChunkSizes())
        if (static_cast<int64_t>(size) == milliseconds) return size;
    return std::nullopt;
}

std::string nemotronChunkFolderName(NemotronChunkSize size) {
    return "nemotron_coreml_" + std::to_string(static_cast<int64_t>(size)) + "ms";
}

namespace {

using Json = nlohmann::json;

Json readObject(const std::filesystem::path& file, const char* invalidText) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::filesystem::filesystem_error("Cannot read metadata", file, std::make_error_code(std::errc::no_such_file_or_directory));
    std::stringstream text;
    text << in.rdbuf();
    Json json = Json::parse(text.str());
    if (!json.is_object()) throw ASRError::processingFailed(invalidText);
    return json;
}

// An integral number that fits in 64 bits (112.0 counts; 112.5 and "112" do not).
std::optional<int64_t> integral(const Json& value) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() && value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return value.get<int64_t>();
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18) return static_cast<int64_t>(d);
    }
    return std::nullopt;
}

void readInt(const Json& json, const char* key, int64_t& field) {
    const auto it = json.find(key);
    if (it == json.end()) return;
    if (const auto v = integral(*it)) field = *v;
}

void readShape(const Json& json, const char* key, std::vector<int64_t>& field) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_array()) return;
    std::vector<int64_t> shape;
    for (const auto& element : *it) {
        const auto v = integral(element);
        if (!v) return;
        shape.push_back(*v);
    }
    field = std::move(shape);
}

// The recognizers multiply and add these; refuse what cannot be used.
void checkChunkFrames(int64_t chunkMelFrames) {
    constexpr int64_t kMaxFrames = std::numeric_limits<int32_t>::max() / 160;
    if (chunkMelFrames < 1 || chunkMelFrames > kMaxFrames)
        throw ASRError::processingFailed("Invalid metadata.json: chunk_mel_frames " + std::to_string(chunkMelFrames) + " is out of range");
}

void checkInt32(int64_t value, const char* key) {
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw ASRError::processingFailed(std::string("Invalid metadata.json: ") + key + " " + std::to_string(value) + " is out of range");
}

template <class Config>
void readCommon(const Json& json, Config& c) {
    readInt(json, "sample_rate", c.sampleRate);
    readInt(json, "mel_features", c.melFeatures);
    readInt(json, "chunk_mel_frames", c.chunkMelFrames);
}

template <class Config>
void readRest(const Json& json, Config& c) {
    readInt(json, "pre_encode_cache", c.preEncodeCache);
    readInt(json, "total_mel_frames", c.totalMelFrames);
    readInt(json, "vocab_size", c.vocabSize);
}

template <class Config>
void readTail(const Json& json, Config& c) {
    readInt(json, "encoder_dim", c.encoderDim);
    readInt(json, "decoder_hidden", c.decoderHidden);
    readInt(json, "decoder_layers", c.decoderLayers);
    readShape(json, "cache_channel_shape", c.cacheChannelShape);
    readShape(json, "cache_time_shape", c.cacheTimeShape);
    checkChunkFrames(c.chunkMelFrames);
    checkInt32(c.blankIdx, "blank_idx");
    checkInt32(c.melFeatures, "mel_features");
    checkInt32(c.totalMelFrames, "total_mel_frames");
    checkInt32(c.preEncodeCache, "pre_encode_cache");
}

} // namespace

NemotronStreamingConfig NemotronStreamingConfig::defaults() { return {}; }

NemotronStreamingConfig NemotronStreamingConfig::load(const std::filesystem::path& file) {
    const Json json = readObject(file, "Invalid metadata.json format");
    NemotronStreamingConfig c;
    c.chunkMelFrames = 112;
    c.chunkMs = 1120;
    c.totalMelFrames = 121;
    readCommon(json, c);
    readInt(json, "chunk_ms", c.chunkMs);
    readRest(json, c);
    readInt(json, "blank_idx", c.blankIdx);
    readTail(json, c);
    return c;
}

NemotronMultilingualStreamingConfig NemotronMultilingualStreamingConfig::defaults() { return {}; }

NemotronMultilingualStreamingConfig NemotronMultilingualStreamingConfig::load(const std::filesystem::path& file) {
    const Json json = readObject(file, "Invalid multilingual metadata.json format");
    NemotronMultilingualStreamingConfig c;
    readCommon(json, c);
    checkChunkFrames(c.chunkMelFrames);
    c.chunkMs = c.chunkMelFrames * 10;
    c.totalMelFrames = c.chunkMelFrames + 9;
    readInt(json, "chunk_ms", c.chunkMs);
    readRest(json, c);
    const auto vocab = json.find("vocab_size");
    c.blankIdx = vocab != json.end() && integral(*vocab) ? *integral(*vocab) : 13087;
    readInt(json, "blank_idx", c.blankIdx);
    readTail(json, c);
    readInt(json, "num_prompts", c.numPrompts);
    readInt(json, "default_prompt_id", c.defaultPromptId);
    if (const auto it = json.find("prompt_dictionary"); it != json.end() && it->is_object()) {
        std::map<std::string, int64_t> prompts;
        bool valid = true;
        for (const auto& [key, value] : it->items()) {
            const auto v = integral(value);
            if (!v) {
                valid = false;
                break;
            }
            prompts[key] = *v;
        }
        if (valid) c.promptDictionary = std::move(prompts);
    }
    if (const auto it = json.find("lang_tag_token_ids"); it != json.end() && it->is_array()) {
        std::set<int64_t> ids;
        bool valid = true;
        for (const auto& element : *it) {
            const auto v = integral(element);
            if (!v) {
                valid = false;
                break;
            }
            ids.insert(*v);
        }
        if (valid) c.langTagTokenIds = std::move(ids);
    }
    return c;
}

int64_t NemotronMultilingualStreamingConfig::promptId(const std::optional<std::string>& language) const {
    if (!language || language->empty()) return defaultPromptId;
    auto lookup = [&](const std::string& key) -> std::optional<int64_t> {
        const auto it = promptDictionary.find(key);
        if (it == promptDictionary.end()) return std::nullopt;
        return it->second;
    };
    if (const auto p = lookup(*language)) return *p;
    std::string replaced = *language;
    std::replace(replaced.begin(), replaced.end(), '_', '-');
    if (const auto p = lookup(replaced)) return *p;
    auto lower = [](std::string s) {
        for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return s;
    };
    auto upper = [](std::string s) {
        for (auto& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return s;
    };
    // Leading dashes are skipped; the first piece ends at the next dash.
    const auto start = replaced.find_first_not_of('-');
    if (start == std::string::npos) return defaultPromptId;
    const auto dash = replaced.find('-', start);
    const std::string first = replaced.substr(start, dash == std::string::npos ? std::string::npos : dash - start);
    if (dash != std::string::npos && dash + 1 < replaced.size()) {
        if (const auto p = lookup(lower(first) + "-" + upper(replaced.substr(dash + 1)))) return *p;
    }
    if (const auto p = lookup(lower(first))) return *p;
    return defaultPromptId;
}

NemotronMelExtractor::NemotronMelExtractor(int64_t nMels)
    : mel_(16000, static_cast<int>(nMels), 512, 160, 400, 1, AudioMelSpectrogram::LogFloorMode::additive, false, 0.97f,
           std::ldexp(1.0f, -24)),
      nMels_(nMels) {}

ml::MultiArray NemotronMelExtractor::makeMelArray(std::span<const float> samples) {
    const auto flat = mel_.computeFlat(samples, 0.0f);
    const int64_t frames = std::max(flat.paddedFrameCount, 1);
    ml::MultiArray out({1, nMels_, frames}, ml::MultiArrayDataType::Float32);
    float* data = out.data<float>();
    const int64_t computed = std::min<int64_t>(frames, static_cast<int64_t>(flat.values.size()) / std::max<int64_t>(nMels_, 1));
    for (int64_t f = 0; f < computed; ++f)
        for (int64_t b = 0; b < nMels_; ++b) data[b * frames + f] = flat.values[static_cast<std::size_t>(f * nMels_ + b)];
    return out;
}

} // namespace brannowick
