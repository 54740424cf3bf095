#pragma once
// Small text utilities of the speech package.
//
// Thread-safety: pure functions.

#include <algorithm>
#include <string_view>
#include <vector>

namespace brannowick::StringUtils {

// Edit distance between two texts counted in user-perceived characters
// (grapheme clusters); canonically equivalent clusters are equal, so a
// precomposed "é" equals "e" + U+0301.
int levenshteinDistance(std::string_view a, std::string_view b);

// Edit distance between two lists with element equality.
template <class T>
int levenshteinDistance(const std::vector<T>& a, const std::vector<T>& b) {
    const std::size_t m = a.size(), n = b.size();
    if (m == 0) return static_cast<int>(n);
    if (n == 0) return static_cast<int>(m);
    std::vector<int> previous(n + 1), current(n + 1);
    for (std::size_t l = 0; l <= n; ++l) previous[l] = static_cast<int>(l);
    for (std::size_t k = 1; k <= m; ++k) {
        current[0] = static_cast<int>(k);
        for (std::size_t l = 1; l <= n; ++l) {
            const int cost = a[k - 1] == b[l - 1] ? 0 : 1;
            current[l] = std::min({previous[l] + 1, current[l - 1] + 1, previous[l - 1] + cost});
        }
        std::swap(previous, current);
    }
    return previous[n];
}

} // namespace brannowick::StringUtils
