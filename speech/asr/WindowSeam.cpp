#include "speech/asr/WindowSeam.h"

#include "speech/asr/internal/TokenText.h"

#include <algorithm>
#include <cstdlib>

namespace brannowick::WindowSeam {

namespace pt = token_text;

namespace {

bool hasPrefix(const std::string& piece) { return pt::beginsWord(piece); }

std::string normalizedPiece(const std::string& piece) {
    std::string_view rest = piece;
    if (rest.starts_with(pt::kWordBoundary)) rest.remove_prefix(pt::kWordBoundary.size());
    return pt::trimScalars(rest, pt::isHorizontalWhitespace);
}

bool isJoiner(const std::string& text) { return text == "'" || text == "\xE2\x80\x99" || text == "-"; }

// Not a punctuation piece: its normalized text is empty or has a non-punctuation scalar.
bool isContent(const std::string& piece) { return !isPunctuationPiece(piece); }

Pieces slice(const Pieces& pieces, std::size_t from, std::size_t to) {
    return Pieces(pieces.begin() + static_cast<std::ptrdiff_t>(from), pieces.begin() + static_cast<std::ptrdiff_t>(to));
}

} // namespace

bool hasNonPunctuation(const std::string& text) { return pt::hasScalarOutside(text, pt::isPunctuation); }

bool isPunctuationPiece(const std::string& piece) {
    const std::string n = normalizedPiece(piece);
    return !n.empty() && !hasNonPunctuation(n);
}

bool isWordStart(const Pieces& pieces, std::size_t i) {
    const std::string& piece = pieces.at(i);
    if (!hasPrefix(piece)) return false;
    if (isContent(piece)) return true;
    std::string stripped;
    for (std::size_t at = 0; at < piece.size();) {
        if (std::string_view(piece).substr(at).starts_with(pt::kWordBoundary)) {
            at += pt::kWordBoundary.size();
        } else {
            stripped += piece[at++];
        }
    }
    return isJoiner(pt::trimScalars(stripped, pt::isHorizontalWhitespace)) && i + 1 < pieces.size() && !hasPrefix(pieces[i + 1]) &&
           isContent(pieces[i + 1]);
}

std::size_t wordEnd(const Pieces& pieces, std::size_t i) {
    std::size_t j = i + 1;
    while (j < pieces.size()) {
        if (hasPrefix(pieces[j])) break;
        if (isContent(pieces[j])) {
            ++j;
        } else if (isJoiner(pieces[j]) && j + 1 < pieces.size() && !hasPrefix(pieces[j + 1]) && isContent(pieces[j + 1])) {
            j += 2;
        } else {
            break;
        }
    }
    return j;
}

Pieces firstWordPieces(const Pieces& pieces) {
    for (std::size_t i = 0; i < pieces.size(); ++i)
        if (isWordStart(pieces, i)) return slice(pieces, i, wordEnd(pieces, i));
    return {};
}

std::vector<WordRecord> wordsWithFrames(const Pieces& pieces, const std::vector<int>& frames, std::size_t limit) {
    const std::size_t n = std::min({limit, pieces.size(), frames.size()});
    std::vector<WordRecord> out;
    for (std::size_t i = 0; i < n;) {
        if (isWordStart(pieces, i)) {
            const std::size_t e = std::min(wordEnd(pieces, i), n);
            out.push_back({normalizedWordText(slice(pieces, i, e)), frames[i]});
            i = e;
        } else {
            ++i;
        }
    }
    return out;
}

std::string normalizedWordText(const Pieces& pieces) {
    std::string joined;
    for (const auto& p : pieces) joined += p;
    std::string replaced;
    for (std::size_t at = 0; at < joined.size();) {
        const std::string_view rest = std::string_view(joined).substr(at);
        if (rest.starts_with(pt::kWordBoundary)) {
            replaced += ' ';
            at += pt::kWordBoundary.size();
        } else if (rest.starts_with("\xE2\x80\x99")) {
            replaced += '\'';
            at += 3;
        } else {
            replaced += joined[at++];
        }
    }
    return pt::trimScalars(pt::lowercased(replaced), [](char32_t c) { return pt::isHorizontalWhitespace(c) || pt::isPunctuation(c); });
}

std::vector<std::pair<int, int>> tokenFramePairs(const std::vector<int>& ids, const std::vector<int>& frames, std::size_t n) {
    std::vector<std::pair<int, int>> out;
    for (std::size_t k = 0; k < n && k < ids.size() && k < frames.size(); ++k) out.emplace_back(ids[k], frames[k]);
    return out;
}

std::optional<std::size_t> lastWordStartIndex(const Pieces& pieces) {
    for (std::size_t k = pieces.size(); k-- > 0;)
        if (hasPrefix(pieces[k])) return k == 0 ? std::nullopt : std::optional<std::size_t>(k);
    return std::nullopt;
}

std::pair<int, int> resolveWindowSeam(const std::vector<int>& A, const std::optional<std::vector<int>>& accumulatedFrames, std::size_t b,
                                      const std::vector<int>& W, const std::vector<int>& FW, const Pieces& PW, const Pieces& PA,
                                      const Pieces& PS, const std::vector<int>& FS, int margin, int tolerance) {
    const std::size_t n = A.size(), m = W.size();
    if (!(0 < b && b < n) || !accumulatedFrames || accumulatedFrames->size() != n || PA.size() != n || m == 0 || FW.size() != m ||
        PW.size() != m)
        return {0, 0};
    const std::vector<int>& FA = *accumulatedFrames;
    const int seamFrame = FA[b];
    const int endLimit = FA[n - 1] + margin;
    const int windowMax = *std::max_element(FW.begin(), FW.end());

    // Pieces of a word the window entered in the middle of.
    std::size_t p = 0;
    while (p < m && !hasPrefix(PW[p])) {
        if (isContent(PW[p]))
            p += 1;
        else if (isJoiner(PW[p]) && p + 1 < m && !hasPrefix(PW[p + 1]) && isContent(PW[p + 1]))
            p += 2;
        else
            break;
    }
    const std::size_t p1 = p;

    // Seam punctuation, and accumulated words the window repeats.
    const std::vector<WordRecord> prevWords = wordsWithFrames(PA, FA, b);
    while (p < m) {
        if (isPunctuationPiece(PW[p]) && !isWordStart(PW, p) && FW[p] <= seamFrame) {
            ++p;
            continue;
        }
        if (!isWordStart(PW, p)) break;
        const std::size_t e = wordEnd(PW, p);
        const std::string text = normalizedWordText(slice(PW, p, e));
        const bool repeated = FW[p] <= seamFrame + margin && !text.empty() &&
                              std::any_of(prevWords.begin(), prevWords.end(), [&](const WordRecord& w) {
                                  return w.text == text && std::abs(w.frame - FW[p]) <= tolerance;
                              });
        if (!repeated) break;
        p = e;
    }

    // Whether the window covers the accumulated last word again.
    const std::string tailText = normalizedWordText(slice(PA, b, n));
    const std::string firstText = normalizedWordText(firstWordPieces(slice(PW, p, m)));
    std::optional<std::size_t> j;
    for (std::size_t k = p; k < m; ++k)
        if (isWordStart(PW, k)) {
            j = k;
            break;
        }
    const bool tailInWindow = windowMax > endLimit && j && FW[*j] <= endLimit;
    const bool dropPrevious = tailInWindow && !tailText.empty() && !firstText.empty() && tailText != firstText &&
                              (firstText.starts_with(tailText) || p1 == 0 || FW[0] < seamFrame);
    const std::size_t keep = dropPrevious ? b : n;
    const int droppedPrevious = dropPrevious ? static_cast<int>(n - b) : 0;

    // A suppressed copy of the tail word.
    const auto keptPairs = tokenFramePairs(A, FA, keep);
    const int lastKeptFrame = keptPairs.empty() ? -1 : keptPairs.back().second;
    bool suppressedHit = false;
    if (PS.size() == FS.size())
        for (const WordRecord& w : wordsWithFrames(PS, FS, PS.size()))
            if (w.text == tailText && std::abs(w.frame - seamFrame) <= tolerance) suppressedHit = true;

    // The window repeats the tail word: the window's copy goes.
    if (j && !dropPrevious && !suppressedHit && firstText == tailText && std::abs(FW[*j] - seamFrame) <= tolerance) {
        p = wordEnd(PW, *j);
        if (isPunctuationPiece(PA[n - 1]))
            while (p < m && isPunctuationPiece(PW[p]) && !isWordStart(PW, p)) ++p;
    }

    // Window tokens that repeat kept accumulated tokens.
    while (p < m) {
        if (isPunctuationPiece(PW[p]) && !isWordStart(PW, p) && FW[p] <= seamFrame) {
            ++p;
            continue;
        }
        if (FW[p] > lastKeptFrame + margin) break;
        const std::size_t unitEnd = isWordStart(PW, p) ? wordEnd(PW, p) : p + 1;
        bool all = !keptPairs.empty();
        for (std::size_t k = p; all && k < unitEnd; ++k)
            all = std::any_of(keptPairs.begin(), keptPairs.end(),
                              [&](const auto& pair) { return pair.first == W[k] && std::abs(pair.second - FW[k]) <= tolerance; });
        if (!all) break;
        p = unitEnd;
    }
    return {droppedPrevious, static_cast<int>(p)};
}

bool TimedToken::matches(const TimedToken& other, int tolerance) const {
    return id == other.id && (timestamp < 0 || other.timestamp < 0 || std::abs(timestamp - other.timestamp) <= tolerance);
}

std::vector<TimedToken> makeTimedTokens(const std::vector<int>& ids, const std::optional<std::vector<int>>& frames) {
    const bool useFrames = frames && frames->size() == ids.size();
    std::vector<TimedToken> out;
    out.reserve(ids.size());
    for (std::size_t k = 0; k < ids.size(); ++k) out.push_back({ids[k], useFrames ? (*frames)[k] : -1});
    return out;
}

std::optional<int> findSuffixPrefixOverlap(const std::vector<TimedToken>& reference, const std::vector<TimedToken>& window, int maxLength,
                                           int tolerance) {
    const int r = static_cast<int>(reference.size()), w = static_cast<int>(window.size());
    if (r < 2 || w < 2) return std::nullopt;
    for (int length = std::min({r, w, maxLength}); length >= 2; --length) {
        bool all = true;
        for (int k = 0; all && k < length; ++k)
            all = reference[static_cast<std::size_t>(r - length + k)].matches(window[static_cast<std::size_t>(k)], tolerance);
        if (all) return length;
    }
    return std::nullopt;
}

std::optional<std::pair<int, int>> findDuplicateSequence(const std::vector<TimedToken>& reference, const std::vector<TimedToken>& window,
                                                         int maxLength, int boundarySearch, int tolerance) {
    const int r = static_cast<int>(reference.size()), w = static_cast<int>(window.size());
    if (r < 2 || w < 2) return std::nullopt;
    for (int length = std::min(w, maxLength); length >= 2; --length)
        for (int refStart = std::max(0, r - maxLength); refStart <= r - length; ++refStart)
            for (int winStart = 0; winStart < std::min(w - length + 1, boundarySearch); ++winStart) {
                bool all = true;
                for (int k = 0; all && k < length; ++k)
                    all = reference[static_cast<std::size_t>(refStart + k)].matches(window[static_cast<std::size_t>(winStart + k)], tolerance);
                if (all) return std::pair{winStart, length};
            }
    return std::nullopt;
}

} // namespace brannowick::WindowSeam
