#include "speech/tts/chatterbox/SafetensorsFile.h"

#include "speech/foundation/ml/Float16.h"
#include "speech/tts/chatterbox/ChatterboxError.h"
#include "speech/tts/chatterbox/ChatterboxTables.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <fstream>
#include <sstream>

namespace brannowick {

namespace {

std::string readWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::filesystem::filesystem_error("cannot open", file, std::make_error_code(std::errc::no_such_file_or_directory));
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) throw std::filesystem::filesystem_error("cannot read", file, std::make_error_code(std::errc::io_error));
    return std::move(bytes).str();
}

bool readNonNegative(const nlohmann::json& v, uint64_t& out) {
    if (v.is_number_unsigned()) {
        out = v.get<uint64_t>();
        return true;
    }
    if (v.is_number_integer() && v.get<int64_t>() >= 0) {
        out = static_cast<uint64_t>(v.get<int64_t>());
        return true;
    }
    return false;
}

} // namespace

SafetensorsFile SafetensorsFile::open(const std::filesystem::path& file) {
    return fromBytes(readWhole(file), file.filename().string());
}

SafetensorsFile SafetensorsFile::fromBytes(std::string bytes, const std::string& name) {
    if (bytes.size() < 8) throw ChatterboxError::malformedAsset(name + ": truncated header");
    uint64_t headerLength = 0;
    for (int k = 0; k < 8; ++k) headerLength |= static_cast<uint64_t>(static_cast<uint8_t>(bytes[static_cast<std::size_t>(k)])) << (8 * k);
    if (headerLength >> 63 || headerLength > bytes.size() - 8) throw ChatterboxError::malformedAsset(name + ": bad JSON header");
    const auto header = nlohmann::json::parse(bytes.begin() + 8, bytes.begin() + 8 + static_cast<std::ptrdiff_t>(headerLength));
    if (!header.is_object()) throw ChatterboxError::malformedAsset(name + ": bad JSON header");
    SafetensorsFile f;
    f.dataStart_ = headerLength + 8;
    const uint64_t dataSize = bytes.size() - f.dataStart_;
    for (const auto& [key, value] : header.items()) {
        if (key == "__metadata__") continue;
        auto bad = [&] { return ChatterboxError::malformedAsset(name + ": entry " + key); };
        if (!value.is_object()) throw bad();
        const auto dtype = value.find("dtype");
        const auto shape = value.find("shape");
        const auto offsets = value.find("data_offsets");
        if (dtype == value.end() || !dtype->is_string() || shape == value.end() || !shape->is_array() ||
            offsets == value.end() || !offsets->is_array() || offsets->size() != 2)
            throw bad();
        Entry e;
        e.dtype = dtype->get<std::string>();
        for (const auto& d : *shape) {
            uint64_t dim = 0;
            if (!readNonNegative(d, dim) || dim >> 63) throw bad();
            e.shape.push_back(static_cast<int64_t>(dim));
        }
        if (!readNonNegative((*offsets)[0], e.begin) || !readNonNegative((*offsets)[1], e.end) || e.begin > e.end ||
            e.end > dataSize)
            throw bad();
        f.entries_.emplace(key, std::move(e));
    }
    f.data_ = std::move(bytes);
    return f;
}

const SafetensorsFile::Entry& SafetensorsFile::entry(const std::string& tensor) const {
    auto it = entries_.find(tensor);
    if (it == entries_.end()) throw ChatterboxError::malformedAsset("missing tensor '" + tensor + "'");
    return it->second;
}

std::vector<float> SafetensorsFile::floats(const std::string& tensor) const {
    const Entry& e = entry(tensor);
    const uint64_t count = e.end - e.begin;
    const uint64_t width = e.dtype == "F32" ? 4 : 2;
    if (count % width != 0)
        throw ChatterboxError::malformedAsset("tensor '" + tensor + "': " + std::to_string(count) + " bytes not " +
                                              std::to_string(width) + "-aligned");
    const char* at = data_.data() + dataStart_ + e.begin;
    if (e.dtype == "F32") {
        std::vector<float> out(count / 4);
        if (count) std::memcpy(out.data(), at, count);
        return out;
    }
    if (e.dtype == "F16") {
        std::vector<float> out(count / 2);
        for (std::size_t k = 0; k < out.size(); ++k) {
            uint16_t h;
            std::memcpy(&h, at + 2 * k, 2);
            out[k] = ml::halfToFloat(h);
        }
        return out;
    }
    throw ChatterboxError::malformedAsset("tensor '" + tensor + "': unsupported dtype " + e.dtype);
}

std::vector<int32_t> SafetensorsFile::int32s(const std::string& tensor) const {
    const Entry& e = entry(tensor);
    if (e.dtype != "I32") throw ChatterboxError::malformedAsset("tensor '" + tensor + "': expected I32, got " + e.dtype);
    const uint64_t count = e.end - e.begin;
    if (count % 4 != 0)
        throw ChatterboxError::malformedAsset("tensor '" + tensor + "': " + std::to_string(count) + " bytes not 4-aligned");
    std::vector<int32_t> out(count / 4);
    if (count) std::memcpy(out.data(), data_.data() + dataStart_ + e.begin, count);
    return out;
}

ChatterboxTables::Table SafetensorsFile::table(const std::string& tensor) const {
    const Entry& e = entry(tensor);
    int64_t cols = e.shape.empty() ? 1 : e.shape.back();
    int64_t rows = 1;
    for (std::size_t k = 0; k + 1 < e.shape.size(); ++k)
        if (__builtin_mul_overflow(rows, e.shape[k], &rows))
            throw ChatterboxError::malformedAsset("tensor '" + tensor + "': shape overflow");
    int64_t total = 0;
    if (__builtin_mul_overflow(rows, cols, &total)) throw ChatterboxError::malformedAsset("tensor '" + tensor + "': shape overflow");
    ChatterboxTables::Table t;
    t.values = floats(tensor);
    if (static_cast<uint64_t>(total) != t.values.size())
        throw ChatterboxError::malformedAsset("tensor '" + tensor + "' shape/data mismatch");
    t.rows = rows;
    t.cols = cols;
    return t;
}

namespace ChatterboxTables {

Multilingual load(const std::filesystem::path& file) {
    const auto f = SafetensorsFile::open(file);
    Multilingual t;
    t.textEmb = f.table("text_emb");
    t.speechEmb = f.table("speech_emb");
    t.textPos = f.table("text_pos_emb");
    t.speechPos = f.table("speech_pos_emb");
    return t;
}

Nano loadNano(const std::filesystem::path& file) {
    const auto f = SafetensorsFile::open(file);
    Nano t;
    t.textEmb = f.table("text_emb");
    t.speechEmb = f.table("speech_emb");
    return t;
}

Voice Voice::load(const std::filesystem::path& file) {
    const auto f = SafetensorsFile::open(file);
    Voice v;
    v.condEmb = f.table("t3_cond_emb");
    v.promptFeat = f.table("prompt_feat");
    v.promptTokens = f.int32s("prompt_token");
    v.embedding = f.table("embedding").values;
    return v;
}

namespace {
void validateVoice(const Voice& voice, int64_t width) {
    const bool ok = voice.condEmb.cols == width && voice.promptFeat.cols == 80 && voice.promptFeat.rows <= 1000 &&
                    voice.promptFeat.rows == 2 * static_cast<int64_t>(voice.promptTokens.size()) &&
                    voice.embedding.size() == 192;
    if (!ok) throw ChatterboxError::malformedAsset("voice dimensions mismatch");
}
} // namespace

void validateMultilingual(const Multilingual& t, const Voice& voice) {
    const bool ok = t.textEmb.cols == 1024 && t.speechEmb.cols == 1024 && t.textPos.cols == 1024 && t.speechPos.cols == 1024 &&
                    t.textEmb.rows >= 2454 && t.speechEmb.rows >= 8194 && t.textPos.rows >= 256 && t.speechPos.rows >= 1024;
    if (!ok) throw ChatterboxError::malformedAsset("tables dimensions mismatch");
    validateVoice(voice, 1024);
}

void validateNano(const Nano& t, const Voice& voice) {
    const bool ok = t.textEmb.cols == 768 && t.speechEmb.cols == 768 && t.textEmb.rows >= 50276 && t.speechEmb.rows >= 6563;
    if (!ok) throw ChatterboxError::malformedAsset("tables dimensions mismatch");
    validateVoice(voice, 768);
}

} // namespace ChatterboxTables

} // namespace brannowick
