#include "speech/asr/internal/TokenText.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>

namespace brannowick::token_text {

bool isPunctuation(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_P_MASK) != 0; }
bool isSymbol(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_S_MASK) != 0; }
bool isHorizontalWhitespace(char32_t c) { return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR; }
bool isLetter(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_L_MASK) != 0; }

std::u32string scalars(std::string_view text) {
    std::u32string out;
    int32_t i = 0;
    const auto n = static_cast<int32_t>(text.size());
    while (i < n) {
        UChar32 c;
        U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, n, c);
        out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
    }
    return out;
}

bool hasScalarOutside(std::string_view text, const std::function<bool(char32_t)>& inSet) {
    for (char32_t c : scalars(text))
        if (!inSet(c)) return true;
    return false;
}

std::string lowercased(std::string_view text) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    s.toLower(icu::Locale::getRoot());
    std::string out;
    s.toUTF8String(out);
    return out;
}

bool beginsWord(std::string_view piece) { return piece.starts_with(kWordBoundary) || piece.starts_with(' '); }

std::string_view withoutWordStart(std::string_view piece) {
    if (piece.starts_with(kWordBoundary)) return piece.substr(kWordBoundary.size());
    if (piece.starts_with(' ')) return piece.substr(1);
    return piece;
}

std::vector<std::string> graphemes(std::string_view text) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    const icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) {
        // Without the break rules every scalar counts as a character.
        for (char32_t c : scalars(text)) {
            std::string one;
            icu::UnicodeString(static_cast<UChar32>(c)).toUTF8String(one);
            out.push_back(std::move(one));
        }
        return out;
    }
    it->setText(s);
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
        std::string cluster;
        s.tempSubStringBetween(start, end).toUTF8String(cluster);
        out.push_back(std::move(cluster));
    }
    return out;
}

std::string trimClusters(std::string_view text, const std::function<bool(char32_t)>& inSet) {
    const std::vector<std::string> clusters = graphemes(text);
    auto trimmed = [&](const std::string& c) { return !hasScalarOutside(c, inSet); };
    std::size_t from = 0, to = clusters.size();
    while (from < to && trimmed(clusters[from])) ++from;
    while (to > from && trimmed(clusters[to - 1])) --to;
    std::string out;
    for (std::size_t k = from; k < to; ++k) out += clusters[k];
    return out;
}

std::string trimScalars(std::string_view text, const std::function<bool(char32_t)>& inSet) {
    const std::u32string s = scalars(text);
    std::size_t from = 0, to = s.size();
    while (from < to && inSet(s[from])) ++from;
    while (to > from && inSet(s[to - 1])) --to;
    std::string out;
    for (std::size_t k = from; k < to; ++k) icu::UnicodeString(static_cast<UChar32>(s[k])).toUTF8String(out);
    return out;
}

} // namespace brannowick::token_text
