#pragma once
// Byte-level BPE tokenizer of the Chatterbox Nano engine (GPT-2 style): added
// tokens are matched in the raw text first; the rest is cut by the
// pre-tokenizer pattern, each UTF-8 byte becomes one printable character,
// symbols merge by rank and are looked up in the vocabulary.
//
//   ChatterboxNanoTokenizer t(dir / "vocab.json", dir / "merges.txt", dir / "added_tokens.json");
//   auto ids = t.encode(ChatterboxNanoTokenizer::prepareText("hello world"));
//
// Thread-safety: immutable after construction; encode may run concurrently.

#include "speech/tts/chatterbox/BpeTokenizerCore.h"

#include <unicode/regex.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace brannowick {

class ChatterboxNanoTokenizer {
public:
    // Throws ChatterboxError::malformedAsset; file and JSON errors pass through.
    ChatterboxNanoTokenizer(const std::filesystem::path& vocabFile, const std::filesystem::path& mergesFile,
                            const std::filesystem::path& addedTokensFile);
    // From the three files' contents; the names appear in messages.
    static ChatterboxNanoTokenizer fromContents(const std::string& vocabJson, const std::string& merges,
                                                const std::string& addedTokensJson);

    static std::string prepareText(const std::string& text);
    std::vector<int64_t> encode(const std::string& text) const;
    // Every id must index a table of `rows` rows.
    void validateIds(int64_t rows) const;

    // Byte value → one-character string (GPT-2's byte-level table).
    static const std::array<std::string, 256>& bytesToUnicode();
    static std::vector<std::string> byteEncode(const std::string& piece);
    std::vector<std::string> applyMerges(std::vector<std::string> symbols) const { return bpe::applyMerges(std::move(symbols), mergeRank_); }

    const bpe::Vocabulary& vocab() const { return vocab_; }

private:
    ChatterboxNanoTokenizer() = default;
    static ChatterboxNanoTokenizer build(const std::string& vocabJson, const std::string& vocabName, const std::string& merges,
                                         const std::string& addedJson, const std::string& addedName);

    bpe::Vocabulary vocab_;
    bpe::AddedTokens addedTokens_;
    bpe::MergeRanks mergeRank_;
    std::shared_ptr<const icu::RegexPattern> splitRegex_;
};

// Merge lines: empty and "#" lines dropped; rank = position among the kept lines.
bpe::MergeRanks readMergeLines(const std::string& text);
std::string readTextFile(const std::filesystem::path& file);

} // namespace brannowick
