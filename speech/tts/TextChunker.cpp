#include "speech/tts/TextChunker.h"

#include "speech/tts/internal/TtsUnicode.h"

#include <unicode/uchar.h>

#include <stdexcept>

namespace brannowick {

const std::unordered_set<std::string>& ttsChunkSeparators() {
    static const std::unordered_set<std::string> set{",", ".", ";", ":", "!", "?", "\u2026", "\u2014"};
    return set;
}

namespace {
bool isWhitespaceUnit(const std::string& unit) {
    return u_hasBinaryProperty(static_cast<UChar32>(tts::firstScalar(unit)), UCHAR_WHITE_SPACE);
}

std::string join(const std::vector<std::string>& units, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t k = from; k < to; ++k) out += units[k];
    return out;
}
} // namespace

std::vector<std::string> chunkTextForSynthesis(std::string_view text, int maxLength,
                                               const std::unordered_set<std::string>& separators,
                                               bool countUnicodeScalars) {
    if (maxLength < 1) throw std::invalid_argument("chunk length must be at least 1");
    const std::vector<std::string> units = countUnicodeScalars ? tts::scalarStrings(text) : tts::graphemes(text);
    std::vector<std::string> chunks;
    const std::size_t n = units.size();
    if (n == 0) return chunks;
    const auto limit = static_cast<std::size_t>(maxLength);
    auto append = [&](std::size_t from, std::size_t to) {
        std::string chunk = tts::trimWhitespaceAndNewlines(join(units, from, to));
        if (!chunk.empty()) chunks.push_back(std::move(chunk));
    };
    if (n <= limit) {
        append(0, n);
        return chunks;
    }
    // Separators compare by canonical equivalence.
    auto isSeparator = [&](const std::string& unit) {
        return separators.count(unit) > 0 || separators.count(tts::nfc(unit)) > 0;
    };
    std::size_t i = 0;
    while (i < n && isWhitespaceUnit(units[i])) ++i;
    while (n - i > limit) {
        const std::size_t end = i + limit;
        std::size_t cut = end;
        for (std::size_t j = end - 1; j > i; --j) {
            if (isWhitespaceUnit(units[j]) || isSeparator(units[j])) {
                cut = j + 1;
                break;
            }
        }
        append(i, cut);
        i = cut;
        while (i < n && isWhitespaceUnit(units[i])) ++i;
    }
    if (i < n) append(i, n);
    return chunks;
}

} // namespace brannowick
