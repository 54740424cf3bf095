#pragma once
// The id-to-piece vocabulary of a streaming recognizer, read from a JSON
// object whose keys are token ids in decimal text ("vocab.json"), and the
// rule that turns ids into text: pieces joined, the word-boundary marker
// U+2581 turned into a space, Unicode space separators and tabs trimmed at
// both ends (not line breaks; interior runs stay).
//
//   Tokenizer tokenizer("/models/160ms/vocab.json");
//   std::string text = tokenizer.decode({12, 7, 99});
//
// Thread-safety: immutable after construction.

#include "speech/asr/AsrModels.h"

#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brannowick {

class Tokenizer {
public:
    // Throws std::filesystem::filesystem_error when the file cannot be read,
    // nlohmann::json::parse_error when it is not JSON, and
    // std::runtime_error naming the file when its top level is not an
    // object of text to text.
    explicit Tokenizer(const std::filesystem::path& vocabPath);
    // From an already parsed key -> piece object (same key rule).
    explicit Tokenizer(std::map<std::string, std::string> vocab);

    // The file's object as read.
    const std::map<std::string, std::string>& vocab() const noexcept { return vocab_; }
    // Keys that read as decimal integers (optional sign, digits, leading
    // zeros allowed). Token ids are 32-bit, so keys outside that range are
    // never asked for and stay only in vocab().
    const Vocabulary& vocabulary() const noexcept { return idToToken_; }
    const Vocabulary& idToToken() const noexcept { return idToToken_; }

    // The stored piece, marker included; none for an unknown id.
    std::optional<std::string> piece(int id) const;
    std::optional<std::string> rawToken(int id) const { return piece(id); }

    std::string decode(std::span<const int> ids) const;

    // The text rule over any id-to-piece map.
    static std::string decode(std::span<const int> ids, const Vocabulary& vocabulary);
    // The piece with every word-boundary marker (U+2581) turned into a space.
    static std::string spacedPiece(std::string_view piece);
    // Trims Unicode space separators and tabs at both ends.
    static std::string trimSpaceSeparators(std::string_view text);

private:
    std::map<std::string, std::string> vocab_;
    Vocabulary idToToken_;
};

} // namespace brannowick
