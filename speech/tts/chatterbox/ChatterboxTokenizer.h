#pragma once
// Character-level BPE tokenizer of the multilingual Chatterbox engine, read
// from one tokenizer JSON file: a language tag in front, explicit "[SPACE]"
// tokens, Unicode scalars merged by rank, "[UNK]" for unknown symbols.
//
//   ChatterboxTokenizer t(dir / "grapheme_mtl_merged_expanded_v1.json");
//   auto ids = t.encode(ChatterboxTokenizer::prepareText(text), "fr");
//
// Thread-safety: immutable after construction; encode may run concurrently.

#include "speech/tts/chatterbox/BpeTokenizerCore.h"

#include <unicode/regex.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace brannowick {

class ChatterboxTokenizer {
public:
    // Throws ChatterboxError::malformedAsset; file and JSON errors pass through.
    explicit ChatterboxTokenizer(const std::filesystem::path& file);
    static ChatterboxTokenizer fromJson(const std::string& json);

    static std::string prepareText(const std::string& text);
    std::vector<int64_t> encode(const std::string& text, const std::string& languageCode) const;
    void validateIds(int64_t rows) const;

    int64_t unkId() const { return unkId_; }

private:
    ChatterboxTokenizer() = default;
    std::vector<int64_t> encodePiece(const std::string& piece) const;

    bpe::Vocabulary vocab_;
    bpe::AddedTokens addedTokens_;
    bpe::MergeRanks mergeRank_;
    int64_t unkId_ = 1;
    std::shared_ptr<const icu::RegexPattern> splitRegex_;
};

} // namespace brannowick
