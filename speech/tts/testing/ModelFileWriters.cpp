#include "speech/tts/testing/ModelFileWriters.h"

#include "speech/foundation/ml/Float16.h"

#include <nlohmann/json.hpp>

#include <cstring>

namespace brannowick::testing {

std::string protoVarint(uint64_t value) {
    std::string out;
    do {
        uint8_t byte = value & 0x7F;
        value >>= 7;
        if (value) byte |= 0x80;
        out.push_back(static_cast<char>(byte));
    } while (value);
    return out;
}

std::string sentencePieceModel(const std::vector<SentencePieceEntry>& pieces) {
    std::string model;
    for (const auto& p : pieces) {
        std::string message = "\x0A" + protoVarint(p.piece.size()) + p.piece;
        if (p.score) {
            uint32_t bits;
            std::memcpy(&bits, &*p.score, 4);
            message += '\x15';
            for (int k = 0; k < 4; ++k) message.push_back(static_cast<char>((bits >> (8 * k)) & 0xFF));
        }
        message += "\x18\x01";  // piece type (normal): read past, not used
        model += "\x0A" + protoVarint(message.size()) + message;
    }
    return model;
}

std::string f32Bytes(const std::vector<float>& values) {
    std::string out(values.size() * 4, '\0');
    if (!values.empty()) std::memcpy(out.data(), values.data(), out.size());
    return out;
}

std::string f16Bytes(const std::vector<float>& values) {
    std::string out(values.size() * 2, '\0');
    for (std::size_t k = 0; k < values.size(); ++k) {
        const uint16_t h = ml::floatToHalf(values[k]);
        std::memcpy(out.data() + 2 * k, &h, 2);
    }
    return out;
}

std::string i32Bytes(const std::vector<int32_t>& values) {
    std::string out(values.size() * 4, '\0');
    if (!values.empty()) std::memcpy(out.data(), values.data(), out.size());
    return out;
}

SafetensorsTensor f32Table(const std::string& name, int64_t rows, int64_t cols) {
    std::vector<float> v(static_cast<std::size_t>(rows * cols));
    for (int64_t r = 0; r < rows; ++r)
        for (int64_t c = 0; c < cols; ++c) v[static_cast<std::size_t>(r * cols + c)] = static_cast<float>(r) + static_cast<float>(c) / 1000.0f;
    return {name, "F32", {rows, cols}, f32Bytes(v)};
}

std::string safetensors(const std::vector<SafetensorsTensor>& tensors, const std::string& metadataJson) {
    nlohmann::ordered_json header = nlohmann::ordered_json::object();
    if (!metadataJson.empty()) header["__metadata__"] = nlohmann::ordered_json::parse(metadataJson);
    std::string data;
    for (const auto& t : tensors) {
        header[t.name] = {{"dtype", t.dtype}, {"shape", t.shape}, {"data_offsets", {data.size(), data.size() + t.data.size()}}};
        data += t.data;
    }
    const std::string text = header.dump();
    std::string out(8, '\0');
    const uint64_t n = text.size();
    for (int k = 0; k < 8; ++k) out[static_cast<std::size_t>(k)] = static_cast<char>((n >> (8 * k)) & 0xFF);
    return out + text + data;
}

std::string idObjectJson(const std::vector<std::pair<std::string, int64_t>>& entries) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (const auto& [k, v] : entries) j[k] = v;
    return j.dump();
}

std::string mergesText(const std::vector<std::pair<std::string, std::string>>& merges, bool withHeader) {
    std::string out = withHeader ? "#version: 0.2\n" : "";
    for (const auto& [a, b] : merges) out += a + " " + b + "\n";
    return out;
}

std::string tokenizerJson(const std::vector<std::pair<std::string, int64_t>>& vocab,
                          const std::vector<std::pair<std::string, std::string>>& merges,
                          const std::vector<std::pair<std::string, int64_t>>& addedTokens) {
    nlohmann::ordered_json v = nlohmann::ordered_json::object();
    for (const auto& [k, id] : vocab) v[k] = id;
    nlohmann::ordered_json m = nlohmann::ordered_json::array();
    for (const auto& [a, b] : merges) m.push_back(a + " " + b);
    nlohmann::ordered_json added = nlohmann::ordered_json::array();
    for (const auto& [content, id] : addedTokens) added.push_back({{"id", id}, {"content", content}, {"special", true}});
    nlohmann::ordered_json root{{"version", "1.0"}, {"added_tokens", added}, {"model", {{"type", "BPE"}, {"vocab", v}, {"merges", m}}}};
    return root.dump();
}

} // namespace brannowick::testing
