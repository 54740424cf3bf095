#pragma once
// What the byte-level and the multilingual Chatterbox tokenizers share: the
// added-token segmentation (longest token first), the merge loop by rank,
// the id check against the text-embedding table and the text preparation.
//
// Thread-safety: immutable after construction.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace brannowick::bpe {

using Vocabulary = std::unordered_map<std::string, int64_t>;
// Key: left symbol, one space, right symbol.
using MergeRanks = std::unordered_map<std::string, int64_t>;

// Smallest rank first, leftmost on equal ranks, one merge per round.
std::vector<std::string> applyMerges(std::vector<std::string> symbols, const MergeRanks& ranks);

// One piece of segmented text: an added token's id, or plain text.
struct Segment {
    std::optional<int64_t> addedId;
    std::string text;
};

class AddedTokens {
public:
    AddedTokens() = default;
    // Empty tokens are dropped: they would match everywhere without consuming text.
    explicit AddedTokens(std::vector<std::pair<std::string, int64_t>> tokens);

    // Walks the text by character; at each position (only where the character
    // is `onlyAt`, when given) the longest matching token wins.
    std::vector<Segment> segment(const std::string& text, std::optional<std::string> onlyAt = std::nullopt) const;

    // Longest first (in characters).
    const std::vector<std::pair<std::string, int64_t>>& tokens() const { return tokens_; }

private:
    std::vector<std::pair<std::string, int64_t>> tokens_;
    // Token length in characters → NFC token text → id.
    std::vector<std::pair<std::size_t, std::unordered_map<std::string, int64_t>>> byLength_;
};

// Throws ChatterboxError::malformedAsset(prefix + "vocab id N for 'sym' outside 0..<R")
// and likewise "added-token id …" for the first id outside [0, rows).
void validateIds(const Vocabulary& vocab, const AddedTokens& added, int64_t rows, const std::string& prefix);

// Text preparation of the engines: empty text → the stock sentence; a
// lower-case first character capitalised; white space collapsed; the
// replacements in order; trailing spaces removed; a full stop unless the text
// ends with one of `endCharacters`. `emptyResult`: what a text that became
// empty turns into.
struct Preparation {
    std::vector<std::pair<std::string, std::string>> replacements;
    std::vector<std::string> endCharacters;
    std::string emptyResult;
};
std::string prepareText(const std::string& text, const Preparation& preparation);

// A JSON object of string → integer (vocab.json, added_tokens.json).
// Throws malformedAsset(name + ": not an object") or (name + ": non-integer id for 'key'").
Vocabulary readIdObject(const std::string& json, const std::string& name);

} // namespace brannowick::bpe
