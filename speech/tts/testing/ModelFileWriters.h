#pragma once
// Writers of the downloaded file formats the synthesis front end reads, so
// that tests, fuzz seeds and benchmarks build their own small files.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brannowick::testing {

// Protocol-buffers varint.
std::string protoVarint(uint64_t value);

// A SentencePiece ModelProto holding the pieces (text, score) in id order;
// a score of none leaves the field out.
struct SentencePieceEntry {
    std::string piece;
    std::optional<float> score;
};
std::string sentencePieceModel(const std::vector<SentencePieceEntry>& pieces);

// A safetensors file. Each tensor: name, dtype text, shape, raw data bytes;
// offsets are laid out in order. `metadata`: an optional "__metadata__" JSON value.
struct SafetensorsTensor {
    std::string name;
    std::string dtype;
    std::vector<int64_t> shape;
    std::string data;
};
std::string safetensors(const std::vector<SafetensorsTensor>& tensors, const std::string& metadataJson = "");
// Raw bytes of values as F32, F16 (round to nearest even) or I32.
std::string f32Bytes(const std::vector<float>& values);
std::string f16Bytes(const std::vector<float>& values);
std::string i32Bytes(const std::vector<int32_t>& values);
// A tensor of rows × cols F32 values v(r, c) = r + c / 1000.
SafetensorsTensor f32Table(const std::string& name, int64_t rows, int64_t cols);

// Byte-level BPE files: vocab.json and added_tokens.json (string → id) and merges.txt.
std::string idObjectJson(const std::vector<std::pair<std::string, int64_t>>& entries);
std::string mergesText(const std::vector<std::pair<std::string, std::string>>& merges, bool withHeader = true);

// A multilingual tokenizer JSON: model.vocab, model.merges (as "a b" strings), added_tokens.
std::string tokenizerJson(const std::vector<std::pair<std::string, int64_t>>& vocab,
                          const std::vector<std::pair<std::string, std::string>>& merges,
                          const std::vector<std::pair<std::string, int64_t>>& addedTokens);

} // namespace brannowick::testing
