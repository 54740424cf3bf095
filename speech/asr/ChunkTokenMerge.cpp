// Joining the token lists of overlapping chunks, and removing case-variant
// repeats the joins leave at the seams.
#include "speech/asr/ChunkProcessor.h"

#include "speech/asr/SequenceAlignment.h"
#include "speech/asr/internal/ChunkArithmetic.h"
#include "speech/asr/internal/TokenText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace brannowick {

namespace pt = token_text;

namespace {

struct IndexedToken {
    std::size_t index; // position in its chunk's list
    ChunkToken token;
    double start;      // seconds
    double end;        // start + one frame
};

double startSeconds(const ChunkToken& t) { return static_cast<double>(t.timestamp) * chunk_detail::kFrameSeconds; }
double endSeconds(const ChunkToken& t) { return startSeconds(t) + chunk_detail::kFrameSeconds; }

bool isWordStart(const std::optional<std::set<int>>& wordStarts, int id) { return wordStarts && wordStarts->count(id) > 0; }

bool tokensMatch(const IndexedToken& a, const IndexedToken& b, double tolerance, const std::optional<std::map<int, int>>& lowerIndex) {
    bool same = a.token.token == b.token.token;
    if (!same && lowerIndex && !lowerIndex->empty()) {
        const auto x = lowerIndex->find(a.token.token), y = lowerIndex->find(b.token.token);
        same = x != lowerIndex->end() && y != lowerIndex->end() && x->second == y->second;
    }
    return same && std::fabs(a.start - b.start) < tolerance;
}

using Pair = std::pair<std::size_t, std::size_t>; // positions in the two overlap lists

std::vector<ChunkToken> mergeAligned(const std::vector<Pair>& pairs, const std::vector<IndexedToken>& leftOverlap,
                                     const std::vector<IndexedToken>& rightOverlap, const std::vector<ChunkToken>& left,
                                     const std::vector<ChunkToken>& right, const std::optional<std::set<int>>& wordStarts) {
    std::vector<Pair> at; // positions in left and right
    for (const auto& [l, r] : pairs) at.emplace_back(leftOverlap[l].index, rightOverlap[r].index);
    std::vector<ChunkToken> out(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(at.front().first));
    for (std::size_t k = 0; k < at.size(); ++k) {
        const auto [li, ri] = at[k];
        out.push_back(left[li]);
        if (k + 1 < at.size()) {
            const auto [nextLi, nextRi] = at[k + 1];
            const std::size_t leftGap = nextLi > li + 1 ? nextLi - li - 1 : 0;
            const std::size_t rightGap = nextRi > ri + 1 ? nextRi - ri - 1 : 0;
            if (rightGap > leftGap)
                out.insert(out.end(), right.begin() + static_cast<std::ptrdiff_t>(ri + 1), right.begin() + static_cast<std::ptrdiff_t>(nextRi));
            else if (leftGap > 0)
                out.insert(out.end(), left.begin() + static_cast<std::ptrdiff_t>(li + 1), left.begin() + static_cast<std::ptrdiff_t>(nextLi));
        }
    }
    const auto [li, ri] = at.back();
    const std::size_t b = ri + 1;
    if (b >= right.size()) return out;
    if (!wordStarts || isWordStart(wordStarts, right[b].token)) {
        out.insert(out.end(), right.begin() + static_cast<std::ptrdiff_t>(b), right.end());
        return out;
    }
    // The last matched token lies inside a word: take the word whole from
    // one chunk.
    std::optional<std::size_t> c;
    for (std::size_t k = ri + 1; k-- > 0;)
        if (isWordStart(wordStarts, right[k].token)) {
            c = k;
            break;
        }
    std::optional<std::size_t> lastStartInOut;
    for (std::size_t k = out.size(); k-- > 0;)
        if (isWordStart(wordStarts, out[k].token)) {
            lastStartInOut = k;
            break;
        }
    if (c && lastStartInOut) {
        out.resize(*lastStartInOut);
        out.insert(out.end(), right.begin() + static_cast<std::ptrdiff_t>(*c), right.end());
        return out;
    }
    std::size_t k = li + 1;
    while (k < left.size() && !isWordStart(wordStarts, left[k].token)) out.push_back(left[k++]);
    std::size_t from = b;
    while (from < right.size() && !isWordStart(wordStarts, right[from].token)) ++from;
    if (from >= right.size()) from = b;
    out.insert(out.end(), right.begin() + static_cast<std::ptrdiff_t>(from), right.end());
    return out;
}

} // namespace

bool ChunkProcessor::pieceHasContent(std::string_view text) {
    return pt::hasScalarOutside(text, [](char32_t c) { return pt::isPunctuation(c) || pt::isSymbol(c); });
}

std::optional<std::set<int>> ChunkProcessor::wordStartTokenIds(const Vocabulary& vocabulary) {
    if (vocabulary.empty()) return std::nullopt;
    std::set<int> out;
    for (const auto& [id, piece] : vocabulary)
        if (!piece.empty() && (pt::beginsWord(piece) || !pieceHasContent(piece))) out.insert(id);
    return out;
}

std::optional<std::map<int, int>> ChunkProcessor::lowercasedPieceIndex(const Vocabulary& vocabulary) {
    if (vocabulary.empty()) return std::nullopt;
    std::map<std::string, std::vector<int>> groups; // ids ascending within a group
    for (const auto& [id, piece] : vocabulary) groups[pt::lowercased(piece)].push_back(id);
    std::map<int, int> out;
    for (const auto& [lower, ids] : groups) {
        if (ids.size() < 2) continue;
        int canonical = ids.front();
        for (int id : ids)
            if (vocabulary.at(id) == lower) {
                canonical = id;
                break;
            }
        for (int id : ids) out[id] = canonical;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

std::vector<ChunkToken> ChunkProcessor::mergeChunkTokens(const std::vector<ChunkToken>& left, const std::vector<ChunkToken>& right,
                                                         const std::optional<std::set<int>>& wordStarts,
                                                         const std::optional<std::map<int, int>>& lowerIndex) const {
    if (left.empty()) return right;
    if (right.empty()) return left;
    const double leftEnd = endSeconds(left.back());
    const double rightStart = startSeconds(right.front());
    if (leftEnd <= rightStart) {
        std::vector<ChunkToken> out = left;
        out.insert(out.end(), right.begin(), right.end());
        return out;
    }
    const double ov = overlapSeconds;
    std::vector<IndexedToken> leftOverlap, rightOverlap;
    for (std::size_t k = 0; k < left.size(); ++k)
        if (endSeconds(left[k]) > rightStart - ov) leftOverlap.push_back({k, left[k], startSeconds(left[k]), endSeconds(left[k])});
    for (std::size_t k = 0; k < right.size(); ++k)
        if (startSeconds(right[k]) < leftEnd + ov) rightOverlap.push_back({k, right[k], startSeconds(right[k]), endSeconds(right[k])});
    const double mid = (leftEnd + rightStart) / 2;

    if (leftOverlap.size() > 1 && rightOverlap.size() > 1) {
        const double tolerance = ov / 2;
        auto match = [&](const IndexedToken& a, const IndexedToken& b) { return tokensMatch(a, b, tolerance, lowerIndex); };
        std::vector<Pair> best;
        for (std::size_t l = 0; l < leftOverlap.size(); ++l)
            for (std::size_t r = 0; r < rightOverlap.size(); ++r) {
                std::vector<Pair> run;
                while (l + run.size() < leftOverlap.size() && r + run.size() < rightOverlap.size() &&
                       match(leftOverlap[l + run.size()], rightOverlap[r + run.size()]))
                    run.emplace_back(l + run.size(), r + run.size());
                if (run.size() > best.size()) best = std::move(run);
            }
        const std::size_t minRun = leftOverlap.size() < 4 ? 1 : leftOverlap.size() / 2;
        if (!best.empty() && best.size() >= minRun) return mergeAligned(best, leftOverlap, rightOverlap, left, right, wordStarts);
        const auto alignment = SequenceAlignment::longestCommonSubsequence(leftOverlap, rightOverlap, match);
        if (!alignment.empty()) {
            std::vector<Pair> pairs;
            for (const auto& m : alignment) pairs.emplace_back(m.leftStartIndex, m.rightStartIndex);
            return mergeAligned(pairs, leftOverlap, rightOverlap, left, right, wordStarts);
        }
    }

    // Midpoint cut, moved forward to word starts so no word is split.
    std::size_t k = 0;
    while (k < left.size() && startSeconds(left[k]) < mid) ++k;
    std::size_t u = 0;
    while (u < right.size() && startSeconds(right[u]) < mid) ++u;
    if (wordStarts) {
        if (k > 0 && k < left.size())
            while (k < left.size() && !isWordStart(wordStarts, left[k].token)) ++k;
        if (u < right.size()) {
            std::size_t v = u;
            while (v < right.size() && !isWordStart(wordStarts, right[v].token)) ++v;
            if (v < right.size()) u = v;
        }
    }
    std::vector<ChunkToken> out(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(k));
    out.insert(out.end(), right.begin() + static_cast<std::ptrdiff_t>(u), right.end());
    return out;
}

std::vector<ChunkToken> ChunkProcessor::assembleWords(const std::vector<ChunkToken>& tokens, const Vocabulary& vocabulary) const {
    if (vocabulary.empty() || tokens.size() <= 1) return tokens;
    const int64_t window = chunk_detail::checkedInteger(overlapSeconds / chunk_detail::kFrameSeconds, "overlapSeconds / 0.08",
                                                        [](double v) { return std::round(v); });
    struct Word {
        std::vector<ChunkToken> tokens;
        std::string core;
        int startTimestamp = 0;
        bool endsSentence = false;
    };
    auto pieceOf = [&](int id) -> std::string_view {
        const auto it = vocabulary.find(id);
        return it == vocabulary.end() ? std::string_view() : std::string_view(it->second);
    };
    std::vector<Word> words;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        if (k == 0 || pt::beginsWord(pieceOf(tokens[k].token))) words.push_back({{}, {}, tokens[k].timestamp, false});
        words.back().tokens.push_back(tokens[k]);
    }
    auto trimmedSet = [](char32_t c) { return pt::isPunctuation(c) || pt::isHorizontalWhitespace(c); };
    for (Word& w : words) {
        std::string text;
        for (const ChunkToken& t : w.tokens) text += pt::withoutWordStart(pieceOf(t.token));
        w.core = pt::trimClusters(text, trimmedSet);
        const auto clusters = pt::graphemes(text);
        w.endsSentence = !clusters.empty() && (clusters.back() == "." || clusters.back() == "?" || clusters.back() == "!" ||
                                               clusters.back() == ":");
    }

    std::vector<bool> kept(words.size(), true);
    std::optional<std::size_t> previous;
    for (std::size_t k = 0; k < words.size(); ++k) {
        const Word& current = words[k];
        if (previous) {
            const Word& prev = words[*previous];
            const std::string currentLower = pt::lowercased(current.core);
            const std::u32string first = pt::scalars(current.core);
            if (!prev.core.empty() && !current.core.empty() && prev.core != current.core && pt::lowercased(prev.core) == currentLower &&
                pt::isLetter(first.front()) && !prev.endsSentence &&
                static_cast<int64_t>(current.startTimestamp) - prev.startTimestamp <= window) {
                if (current.core != currentLower) {
                    kept[k] = false;
                } else if (prev.core != pt::lowercased(prev.core)) {
                    kept[*previous] = false;
                    previous = k;
                } else {
                    kept[k] = false;
                }
                continue;
            }
        }
        previous = k;
    }
    std::vector<ChunkToken> out;
    for (std::size_t k = 0; k < words.size(); ++k)
        if (kept[k]) out.insert(out.end(), words[k].tokens.begin(), words[k].tokens.end());
    return out;
}

} // namespace brannowick
