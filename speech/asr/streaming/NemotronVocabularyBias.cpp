#include "speech/asr/streaming/NemotronVocabularyBias.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace brannowick {

namespace {

constexpr char32_t kMarker = U'\u2581';

bool isCJK(char32_t c) {
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF);
}

std::u32string scalarsOf(std::string_view text) {
    std::u32string out;
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t at = 0; at < length;) {
        UChar32 c;
        U8_NEXT(s, at, length, c);
        if (c >= 0) out.push_back(static_cast<char32_t>(c));
    }
    return out;
}

std::u32string scalarsOf(const icu::UnicodeString& text) {
    std::u32string out;
    for (int32_t at = 0; at < text.length();) {
        const UChar32 c = text.char32At(at);
        out.push_back(static_cast<char32_t>(c));
        at += U16_LENGTH(c);
    }
    return out;
}

} // namespace

std::u32string NemotronVocabularyBias::normalizePiece(std::string_view piece) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(piece.data(), static_cast<int32_t>(piece.size())));
    text.toLower(icu::Locale::getRoot());
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_SUCCESS(status)) {
        icu::UnicodeString composed = nfc->normalize(text, status);
        if (U_SUCCESS(status)) return scalarsOf(composed);
    }
    return scalarsOf(text);
}

bool NemotronVocabularyBias::containsCJK(std::string_view text) {
    const auto scalars = scalarsOf(text);
    return std::any_of(scalars.begin(), scalars.end(), isCJK);
}

float NemotronVocabularyBias::termBoost(const CustomVocabularyTerm& term, float defaultBoost) {
    return term.weight && *term.weight <= kWeightCeiling ? *term.weight : defaultBoost;
}

std::vector<std::string> NemotronVocabularyBias::termForms(const CustomVocabularyTerm& term, float defaultBoost) {
    std::vector<std::string> forms;
    if (!(termBoost(term, defaultBoost) > 0)) return forms;
    std::vector<std::string> candidates{term.text};
    if (term.aliases) candidates.insert(candidates.end(), term.aliases->begin(), term.aliases->end());
    for (const auto& form : candidates) {
        const auto scalars = scalarsOf(form);
        const auto visible = std::count_if(scalars.begin(), scalars.end(), [](char32_t c) { return !u_isUWhiteSpace(static_cast<UChar32>(c)); });
        if (visible >= (containsCJK(form) ? 2 : 3)) forms.push_back(form);
    }
    return forms;
}

std::u32string NemotronVocabularyBias::pieceForm(std::string_view text) {
    const std::u32string normalized = normalizePiece(text);
    const bool cjkStart = !normalized.empty() && isCJK(normalized.front());
    std::u32string out;
    bool inWord = false;
    for (char32_t c : normalized) {
        if (u_isUWhiteSpace(static_cast<UChar32>(c))) {
            inWord = false;
            continue;
        }
        if (!inWord && !cjkStart) out.push_back(kMarker);
        inWord = true;
        out.push_back(c);
    }
    return out;
}

void NemotronVocabularyBias::addContinuationCandidates(const std::u32string& pieceForm, std::size_t start,
                                                       const std::map<std::u32string, std::vector<int64_t>>& idsByPiece,
                                                       std::map<int64_t, float>& candidates, float boost) {
    if (start >= pieceForm.size()) return;
    const bool wordInitial = pieceForm.front() == kMarker;
    std::u32string prefix;
    int letters = 0;
    for (std::size_t k = start; k < pieceForm.size(); ++k) {
        prefix.push_back(pieceForm[k]);
        if (pieceForm[k] != kMarker) ++letters;
        if (prefix.size() == 1 && prefix.front() == kMarker) continue;
        const auto it = idsByPiece.find(prefix);
        if (it == idsByPiece.end()) continue;
        // A word-initial piece of one letter ("▁k") is too common to boost on its own.
        if (start == 0 && wordInitial && letters < 2) continue;
        for (int64_t id : it->second) {
            auto [slot, inserted] = candidates.try_emplace(id, boost);
            if (!inserted && slot->second < boost) slot->second = boost;
        }
    }
}

std::unique_ptr<NemotronVocabularyBias> NemotronVocabularyBias::make(const std::vector<CustomVocabularyTerm>& terms,
                                                                     const Vocabulary& vocabulary, float defaultBoost) {
    std::unique_ptr<NemotronVocabularyBias> bias(new NemotronVocabularyBias());
    for (const auto& term : terms) {
        const float boost = termBoost(term, defaultBoost);
        for (const auto& form : termForms(term, defaultBoost)) {
            bias->entries_.push_back({pieceForm(form), boost});
            bias->tailCap_ = std::max(bias->tailCap_, bias->entries_.back().pieceForm.size());
        }
    }
    if (bias->entries_.empty()) return nullptr;
    for (const auto& [id, piece] : vocabulary) {
        if (piece.size() >= 2 && piece.front() == '<' && piece.back() == '>') continue;
        std::u32string normalized = normalizePiece(piece);
        bias->idsByPiece_[normalized].push_back(id);
        bias->pieceById_[id] = std::move(normalized);
    }
    for (std::size_t e = 0; e < bias->entries_.size(); ++e) {
        TrieNode* node = &bias->trieRoot_;
        for (char32_t c : bias->entries_[e].pieceForm) {
            auto& child = node->children[c];
            if (!child) child = std::make_unique<TrieNode>();
            node = child.get();
            node->entryIndices.push_back(static_cast<int64_t>(e));
        }
    }
    for (const auto& entry : bias->entries_)
        addContinuationCandidates(entry.pieceForm, 0, bias->idsByPiece_, bias->freshStartCandidates_, entry.boost);
    return bias;
}

void NemotronVocabularyBias::appendToken(int64_t tokenId) {
    const auto it = pieceById_.find(tokenId);
    if (it == pieceById_.end()) return;
    tail_ += it->second;
    if (tail_.size() > tailCap_) tail_.erase(0, tail_.size() - tailCap_);
    cached_.reset();
}

void NemotronVocabularyBias::reset() {
    tail_.clear();
    cached_.reset();
}

const std::vector<NemotronVocabularyBias::Candidate>& NemotronVocabularyBias::currentCandidates() {
    if (cached_) return *cached_;
    std::map<int64_t, float> candidates = freshStartCandidates_;
    const std::size_t n = tail_.size();
    const std::size_t k = std::min(tailCap_, n);
    for (std::size_t i = n - k; i < n; ++i) {
        const TrieNode* node = &trieRoot_;
        for (std::size_t j = i; j < n && node; ++j) {
            const auto child = node->children.find(tail_[j]);
            node = child == node->children.end() ? nullptr : child->second.get();
        }
        if (!node) continue;
        for (int64_t index : node->entryIndices) {
            const Entry& entry = entries_[static_cast<std::size_t>(index)];
            addContinuationCandidates(entry.pieceForm, n - i, idsByPiece_, candidates, entry.boost);
        }
    }
    std::vector<Candidate> list;
    list.reserve(candidates.size());
    for (const auto& [id, boost] : candidates) list.push_back({id, boost});
    cached_ = std::move(list);
    return *cached_;
}

bool NemotronVocabularyBias::biasLogSetting(const char* raw) {
    if (!raw || !*raw) return false;
    std::string value(raw);
    if (value == "0") return false;
    std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return value != "false";
}

bool NemotronVocabularyBias::biasLogEnabled() {
    static const bool enabled = biasLogSetting(std::getenv("BRANNOWICK_BIAS_LOG"));
    return enabled;
}

} // namespace brannowick
