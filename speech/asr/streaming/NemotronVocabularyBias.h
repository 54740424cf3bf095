#pragma once
// Custom vocabulary for the multilingual Nemotron decode loop: the user's
// terms in the form the model's pieces take (lower case, NFC, U+2581 before
// each word unless the term starts with CJK), a trie over those forms and
// the tail of the text emitted so far. Before each step the decoder asks for
// candidates: a boost for every token whose piece continues a term that the
// tail has begun, and for every token whose piece begins a term.
//
//   auto bias = NemotronVocabularyBias::make(terms, tokenizer.vocabulary(), NemotronVocabularyBias::kDefaultBoost);
//   for (auto& c : bias->currentCandidates()) logits[c.tokenId] += c.boost;
//   bias->appendToken(chosen);
//
// Thread-safety: thread-compatible; one recognizer owns it.

#include "speech/asr/AsrModels.h"
#include "speech/vocabulary/CustomVocabularyTerm.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brannowick {

class NemotronVocabularyBias {
public:
    static constexpr float kDefaultBoost = 4.5f;
    // A weight above this is meant for another scorer: the default boost replaces it.
    static constexpr float kWeightCeiling = 6.0f;

    struct Candidate {
        int64_t tokenId = 0;
        float boost = 0;
        bool operator==(const Candidate&) const = default;
    };

    // None when no term yields a usable form.
    static std::unique_ptr<NemotronVocabularyBias> make(const std::vector<CustomVocabularyTerm>& terms,
                                                        const Vocabulary& vocabulary, float defaultBoost);

    void appendToken(int64_t tokenId);
    void reset();
    // Candidates for the next step, cached until the tail changes. Ordered by token id.
    const std::vector<Candidate>& currentCandidates();

    // Forms of a term that survive the length rule (text first, then aliases).
    static std::vector<std::string> termForms(const CustomVocabularyTerm& term, float defaultBoost);
    // The boost a term gets (its weight when at most the ceiling, else the default).
    static float termBoost(const CustomVocabularyTerm& term, float defaultBoost);
    static std::u32string pieceForm(std::string_view text);
    static bool containsCJK(std::string_view text);
    static void addContinuationCandidates(const std::u32string& pieceForm, std::size_t start,
                                          const std::map<std::u32string, std::vector<int64_t>>& idsByPiece,
                                          std::map<int64_t, float>& candidates, float boost);
    // "BRANNOWICK_BIAS_LOG" set to something other than empty, "0" or "false" (any case); read once.
    static bool biasLogEnabled();
    // The switch's rule for one value of the variable (none: unset).
    static bool biasLogSetting(const char* value);
    // Lower case (locale-independent), then NFC, as scalars.
    static std::u32string normalizePiece(std::string_view piece);

    const std::u32string& tail() const noexcept { return tail_; }
    std::size_t tailCap() const noexcept { return tailCap_; }

private:
    struct Entry {
        std::u32string pieceForm;
        float boost;
    };
    struct TrieNode {
        std::map<char32_t, std::unique_ptr<TrieNode>> children;
        std::vector<int64_t> entryIndices;
    };
    NemotronVocabularyBias() = default;

    std::vector<Entry> entries_;
    TrieNode trieRoot_;
    std::map<int64_t, float> freshStartCandidates_;
    std::map<std::u32string, std::vector<int64_t>> idsByPiece_;
    std::map<int64_t, std::u32string> pieceById_;
    std::u32string tail_;
    std::size_t tailCap_ = 0;
    std::optional<std::vector<Candidate>> cached_;
};

} // namespace brannowick
