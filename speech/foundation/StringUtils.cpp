#include "speech/foundation/StringUtils.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>

namespace brannowick::StringUtils {

namespace {

// The text's grapheme clusters, each in canonical composed form so that
// equality of the strings is canonical equivalence of the clusters.
std::vector<std::u16string> clusters(std::string_view text) {
    std::vector<std::u16string> out;
    if (text.empty()) return out;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it || !nfc) {
        // Without ICU's data every code unit stands alone.
        for (int32_t i = 0; i < u.length(); ++i) out.emplace_back(1, static_cast<char16_t>(u.charAt(i)));
        return out;
    }
    it->setText(u);
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
        icu::UnicodeString cluster(u, start, end - start);
        UErrorCode s = U_ZERO_ERROR;
        icu::UnicodeString composed = nfc->normalize(cluster, s);
        if (U_FAILURE(s)) composed = cluster;
        out.emplace_back(reinterpret_cast<const char16_t*>(composed.getBuffer()), static_cast<std::size_t>(composed.length()));
    }
    return out;
}

} // namespace

int levenshteinDistance(std::string_view a, std::string_view b) { return levenshteinDistance(clusters(a), clusters(b)); }

} // namespace brannowick::StringUtils
