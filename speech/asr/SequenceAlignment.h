#pragma once
// Longest common subsequence of two lists under a match predicate, used to
// align the tokens two overlapping windows of audio decoded twice.
//
//   auto pairs = SequenceAlignment::longestCommonSubsequence(left, right, [](auto& a, auto& b) { return a == b; });
//
// Time and memory grow with the product of the two lengths.
// Thread-safety: pure function.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace brannowick::SequenceAlignment {

struct SequenceMatch {
    std::size_t leftStartIndex = 0;
    std::size_t rightStartIndex = 0;
    std::size_t length = 1;
    bool operator==(const SequenceMatch&) const = default;
};

// One entry per matched pair, in increasing index order. The table is filled
// row by row; the walk back from the last elements takes a match (the
// predicate asked again), else steps up when the left cell is smaller than
// the upper one and left otherwise, and ends when either index reaches the
// first element. `a` and `b` are any indexable sequences (vectors, spans).
template <class SeqA, class SeqB, class Match>
std::vector<SequenceMatch> longestCommonSubsequence(const SeqA& a, const SeqB& b, Match&& match) {
    const std::size_t m = a.size(), n = b.size();
    std::vector<SequenceMatch> out;
    if (m == 0 || n == 0) return out;
    std::vector<int> table((m + 1) * (n + 1), 0);
    auto at = [&](std::size_t i, std::size_t j) -> int& { return table[i * (n + 1) + j]; };
    for (std::size_t i = 1; i <= m; ++i)
        for (std::size_t j = 1; j <= n; ++j)
            at(i, j) = match(a[i - 1], b[j - 1]) ? at(i - 1, j - 1) + 1 : std::max(at(i - 1, j), at(i, j - 1));
    std::size_t i = m, j = n;
    while (i > 0 && j > 0) {
        if (match(a[i - 1], b[j - 1])) {
            out.push_back({i - 1, j - 1, 1});
            if (i < 2 || j < 2) break;
            --i;
            --j;
        } else if (at(i, j - 1) < at(i - 1, j)) {
            --i;
        } else {
            --j;
        }
    }
    return {out.rbegin(), out.rend()};
}

} // namespace brannowick::SequenceAlignment
