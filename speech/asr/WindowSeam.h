#pragma once
// The word-level rules of the windowed pass (AsrManager::transcribeWindow):
// rebuilding words from vocabulary pieces, deciding at the seam between the
// accumulated tokens and a new window what each side drops, and finding
// tokens a window repeats.
//
//   auto [droppedPrevious, droppedLeading] = WindowSeam::resolveWindowSeam(a, fa, b, w, fw, pw, pa, ps, fs, 5, 10);
//
// Inconsistent inputs (counts that differ, a missing word start) drop nothing.
// Thread-safety: pure functions.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brannowick::WindowSeam {

using Pieces = std::vector<std::string>;

struct WordRecord {
    std::string text; // normalizedWordText of the word's pieces
    int frame = 0;    // frame of the word's first piece
    bool operator==(const WordRecord&) const = default;
};

// At least one scalar outside the Unicode punctuation categories.
bool hasNonPunctuation(const std::string& text);
// The normalized piece (one leading U+2581 removed, white space trimmed) is
// non-empty and all punctuation.
bool isPunctuationPiece(const std::string& piece);
bool isWordStart(const Pieces& pieces, std::size_t index);
// Just past the word starting at `index`.
std::size_t wordEnd(const Pieces& pieces, std::size_t index);
Pieces firstWordPieces(const Pieces& pieces);
std::vector<WordRecord> wordsWithFrames(const Pieces& pieces, const std::vector<int>& frames, std::size_t limit);
// Joined, U+2581 as spaces, U+2019 as "'", lower-cased, white space and
// punctuation trimmed at both ends.
std::string normalizedWordText(const Pieces& pieces);
std::vector<std::pair<int, int>> tokenFramePairs(const std::vector<int>& ids, const std::vector<int>& frames, std::size_t n);
// Index of the last piece that begins a word; none when that is the first piece or there is none.
std::optional<std::size_t> lastWordStartIndex(const Pieces& pieces);

// (trailing accumulated tokens to drop, leading window tokens to drop).
std::pair<int, int> resolveWindowSeam(const std::vector<int>& accumulated, const std::optional<std::vector<int>>& accumulatedFrames,
                                      std::size_t lastWordStart, const std::vector<int>& window, const std::vector<int>& windowFrames,
                                      const Pieces& windowPieces, const Pieces& accumulatedPieces, const Pieces& suppressedPieces,
                                      const std::vector<int>& suppressedFrames, int margin, int tolerance);

// --- repeated tokens ---
struct TimedToken {
    int id = 0;
    int timestamp = -1; // absolute encoder frame; -1: unknown
    // Same id, and frames within `tolerance` or either unknown.
    bool matches(const TimedToken& other, int tolerance) const;
};
// Frames are used only when there are as many as ids.
std::vector<TimedToken> makeTimedTokens(const std::vector<int>& ids, const std::optional<std::vector<int>>& frames);
// The longest L in [2, maxLength] whose last L reference tokens match the window's first L.
std::optional<int> findSuffixPrefixOverlap(const std::vector<TimedToken>& reference, const std::vector<TimedToken>& window, int maxLength,
                                           int tolerance);
// (window start, length) of the longest run of the reference's tail that the
// window repeats, starting within its first `boundarySearch` positions.
std::optional<std::pair<int, int>> findDuplicateSequence(const std::vector<TimedToken>& reference, const std::vector<TimedToken>& window,
                                                         int maxLength, int boundarySearch, int tolerance);

} // namespace brannowick::WindowSeam
