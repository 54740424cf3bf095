#pragma once
// The multilingual Nemotron model's tokenizer: the streaming Tokenizer plus
// the set of ids whose pieces are language tags ("<en>", "<fr>", ...). Text
// leaves the tags out and reports the language of the first tag met.
//
//   NemotronMultilingualTokenizer tokenizer(folder / "tokenizer.json", config.langTagTokenIds);
//   auto decoded = tokenizer.decode(ids);   // decoded.text, decoded.detectedLanguage
//
// Thread-safety: immutable after construction.

#include "speech/asr/streaming/Tokenizer.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>

namespace brannowick {

struct NemotronMultilingualDecoded {
    std::string text;
    std::optional<std::string> detectedLanguage;
    bool operator==(const NemotronMultilingualDecoded&) const = default;
};

class NemotronMultilingualTokenizer {
public:
    // Reads the vocabulary as Tokenizer does; its errors are passed on.
    NemotronMultilingualTokenizer(const std::filesystem::path& vocabPath, std::set<int64_t> langTagTokenIds);
    NemotronMultilingualTokenizer(Tokenizer base, std::set<int64_t> langTagTokenIds);

    // Pieces of the non-tag ids joined, U+2581 turned into spaces, spaces and
    // tabs trimmed at both ends, runs of spaces collapsed to one.
    NemotronMultilingualDecoded decode(std::span<const int> ids) const;
    std::optional<std::string> piece(int id) const { return base_.piece(id); }
    // The tag id whose piece is "<" + code + ">" (case as given).
    std::optional<int64_t> languageTagTokenId(const std::string& code) const;
    // "<en>" -> "en"; anything else unchanged.
    static std::string stripLanguageTag(const std::string& piece);

    const Tokenizer& base() const noexcept { return base_; }
    const std::set<int64_t>& langTagTokenIds() const noexcept { return langTagTokenIds_; }

private:
    Tokenizer base_;
    std::set<int64_t> langTagTokenIds_;
};

} // namespace brannowick
