#include "speech/foundation/TokenLanguageFilter.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace brannowick::TokenLanguageFilter {

namespace {

struct Range { UChar32 lo, hi; };

template <std::size_t N>
bool containsOutside(std::string_view text, const Range (&ranges)[N]) {
    int32_t i = 0;
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    while (i < length) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) return true;
        bool inside = false;
        for (const auto& r : ranges)
            if (c >= r.lo && c <= r.hi) { inside = true; break; }
        if (!inside) return true;
    }
    return false;
}

constexpr Range kLatin[] = {{0x20, 0x7F}, {0xA0, 0xFF}, {0x100, 0x17F}, {0x180, 0x24F}, {0x300, 0x36F}, {0x1E00, 0x1EFF}};
constexpr Range kCyrillic[] = {{0x20, 0x40}, {0x5B, 0x60}, {0x7B, 0x7F}, {0x400, 0x4FF}};
constexpr Range kGreek[] = {{0x20, 0x40}, {0x5B, 0x60}, {0x7B, 0x7F}, {0x300, 0x3FF}, {0x1F00, 0x1FFF}};

std::string withoutWordMarkers(const std::string& piece) {
    static const std::string marker = "\u2581";
    std::string out;
    out.reserve(piece.size());
    for (std::size_t i = 0; i < piece.size();) {
        if (piece.compare(i, marker.size(), marker) == 0) i += marker.size();
        else out += piece[i++];
    }
    return out;
}

} // namespace

bool containsNonLatin(std::string_view text) { return containsOutside(text, kLatin); }
bool containsNonCyrillic(std::string_view text) { return containsOutside(text, kCyrillic); }
bool containsNonGreek(std::string_view text) { return containsOutside(text, kGreek); }

bool containsNonScript(std::string_view text, Script script) {
    switch (script) {
    case Script::latin: return containsNonLatin(text);
    case Script::cyrillic: return containsNonCyrillic(text);
    case Script::greek: return containsNonGreek(text);
    }
    return true;
}

std::optional<std::pair<int, float>> selectToken(std::span<const int> topKIds, std::span<const float> topKLogits,
                                                 const std::map<int, std::string>& vocabulary, Script script) {
    const std::size_t n = std::min(topKIds.size(), topKLogits.size());
    if (n == 0) return std::nullopt;
    std::optional<std::size_t> best;
    float bestLogit = -std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < n; ++i) {
        if (vocabulary.empty()) continue;
        auto it = vocabulary.find(topKIds[i]);
        if (it == vocabulary.end()) continue;
        const std::string cleaned = withoutWordMarkers(it->second);
        if (!cleaned.empty() && containsNonScript(cleaned, script)) continue;
        if (!best || bestLogit < topKLogits[i]) {
            best = i;
            bestLogit = topKLogits[i];
        }
    }
    if (!best) return std::nullopt;
    const int id = topKIds[*best];
    float m = topKLogits[0];
    for (std::size_t i = 1; i < n; ++i) m = std::max(m, topKLogits[i]);
    if (!std::isfinite(m)) return std::make_pair(id, 0.0f);
    float s = 0.0f;
    for (std::size_t i = 0; i < n; ++i) s += std::exp(topKLogits[i] - m);
    if (!(s > 0.0f)) return std::make_pair(id, 0.0f);
    float p = std::exp(topKLogits[*best] - m) / s;
    p = std::min(p, 1.0f);
    if (!(p >= 0.0f)) p = 0.0f;
    return std::make_pair(id, p);
}

} // namespace brannowick::TokenLanguageFilter
