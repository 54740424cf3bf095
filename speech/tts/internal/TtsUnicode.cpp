#include "speech/tts/internal/TtsUnicode.h"

#include "speech/foundation/internal/TextUtil.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <charconv>
#include <stdexcept>

namespace brannowick::tts {

icu::UnicodeString toUnicode(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::vector<char32_t> scalars(std::string_view utf8) {
    std::vector<char32_t> out;
    out.reserve(utf8.size());
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        out.push_back(c < 0 ? 0xFFFD : static_cast<char32_t>(c));
    }
    return out;
}

std::string scalarToUtf8(char32_t c) {
    char buffer[4];
    int32_t n = 0;
    UBool error = false;
    U8_APPEND(reinterpret_cast<uint8_t*>(buffer), n, 4, static_cast<UChar32>(c), error);
    if (error) return "\xEF\xBF\xBD";
    return std::string(buffer, static_cast<std::size_t>(n));
}

std::vector<std::string> scalarStrings(std::string_view utf8) {
    std::vector<std::string> out;
    for (char32_t c : scalars(utf8)) out.push_back(scalarToUtf8(c));
    return out;
}

std::size_t scalarCount(std::string_view utf8) {
    std::size_t n = 0;
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    for (int32_t i = 0; i < length; ++n) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
    }
    return n;
}

std::vector<std::string> graphemes(std::string_view utf8) {
    std::vector<std::string> out;
    if (utf8.empty()) return out;
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) throw std::runtime_error("ICU character break iterator unavailable");
        return it;
    }();
    const icu::UnicodeString text = toUnicode(utf8);
    iterator->setText(text);
    int32_t start = iterator->first();
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; start = end, end = iterator->next())
        out.push_back(toUtf8(text.tempSubStringBetween(start, end)));
    return out;
}

char32_t firstScalar(std::string_view utf8) {
    if (utf8.empty()) return 0xFFFD;
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    int32_t i = 0;
    UChar32 c;
    U8_NEXT(s, i, static_cast<int32_t>(utf8.size()), c);
    return c < 0 ? 0xFFFD : static_cast<char32_t>(c);
}

bool isNumericCharacter(std::string_view character) {
    if (character.empty()) return false;
    return u_getIntPropertyValue(static_cast<UChar32>(firstScalar(character)), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool hasNumericCharacter(std::string_view utf8) {
    // The first scalar of each character: a combining mark never has a
    // numeric type, so testing every scalar gives the same answer without
    // segmenting.
    for (char32_t c : scalars(utf8))
        if (u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE) return true;
    return false;
}

bool isBlank(char32_t c) {
    return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

namespace {

const icu::Normalizer2& normalizer(bool compose) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = compose ? icu::Normalizer2::getNFCInstance(status) : icu::Normalizer2::getNFKDInstance(status);
    if (U_FAILURE(status) || !n) throw std::runtime_error("ICU normaliser unavailable");
    return *n;
}

std::string normalized(std::string_view utf8, bool compose) {
    UErrorCode status = U_ZERO_ERROR;
    const auto& n = normalizer(compose);
    const icu::UnicodeString text = toUnicode(utf8);
    if (n.isNormalized(text, status) && U_SUCCESS(status)) return std::string(utf8);
    status = U_ZERO_ERROR;
    const icu::UnicodeString out = n.normalize(text, status);
    return U_FAILURE(status) ? std::string(utf8) : toUtf8(out);
}

} // namespace

std::string trimBlanks(std::string_view utf8) {
    return internal::trimScalars(utf8, [](char32_t c) { return isBlank(c); });
}

std::string trimWhitespaceAndNewlines(std::string_view utf8) {
    return internal::trimWhitespace(utf8);
}

std::string lowercased(std::string_view utf8) {
    icu::UnicodeString text = toUnicode(utf8);
    text.toLower(icu::Locale::getRoot());
    return toUtf8(text);
}

std::string uppercased(std::string_view utf8) {
    icu::UnicodeString text = toUnicode(utf8);
    text.toUpper(icu::Locale::getRoot());
    return toUtf8(text);
}

std::string nfc(std::string_view utf8) { return normalized(utf8, true); }
std::string nfkd(std::string_view utf8) { return normalized(utf8, false); }

std::optional<int64_t> readInteger(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::string_view digits = text;
    bool negative = false;
    if (digits.front() == '+' || digits.front() == '-') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    // Parse with the sign so that INT64_MIN reads.
    std::string signedDigits = negative ? "-" + std::string(digits) : std::string(digits);
    int64_t value = 0;
    const auto [end, error] = std::from_chars(signedDigits.data(), signedDigits.data() + signedDigits.size(), value);
    if (error != std::errc() || end != signedDigits.data() + signedDigits.size()) return std::nullopt;
    return value;
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    if (from.empty()) return text;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::vector<std::string> splitNonEmpty(std::string_view text, char separator) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start) out.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::unique_ptr<icu::RegexPattern> compilePattern(std::string_view pattern, uint32_t flags) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(toUnicode(pattern), flags, parseError, status));
    if (U_FAILURE(status) || !compiled)
        throw std::logic_error("constant pattern does not compile: " + std::string(pattern));
    return compiled;
}

namespace {

std::vector<RegexMatch> findAll(const icu::RegexPattern& pattern, const icu::UnicodeString& text, bool firstOnly) {
    std::vector<RegexMatch> out;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(text, status));
    if (U_FAILURE(status) || !matcher) return out;
    while (matcher->find(status) && U_SUCCESS(status)) {
        RegexMatch m;
        m.start = matcher->start(status);
        m.end = matcher->end(status);
        for (int32_t g = 0; g <= matcher->groupCount(); ++g) {
            const int32_t s = matcher->start(g, status);
            if (s < 0) {
                m.groups.emplace_back();
                continue;
            }
            m.groups.push_back(toUtf8(matcher->group(g, status)));
        }
        out.push_back(std::move(m));
        if (firstOnly) break;
    }
    return out;
}

} // namespace

std::vector<RegexMatch> findMatches(const icu::RegexPattern& pattern, const icu::UnicodeString& text) {
    return findAll(pattern, text, false);
}

std::string replaceMatches(const icu::RegexPattern& pattern, std::string_view text,
                           const std::function<std::optional<std::string>(const RegexGroups&)>& handler) {
    icu::UnicodeString current = toUnicode(text);
    const auto matches = findAll(pattern, current, false);
    if (matches.empty()) return std::string(text);
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
        if (auto replacement = handler(it->groups))
            current.replace(it->start, it->end - it->start, toUnicode(*replacement));
    }
    return toUtf8(current);
}

std::vector<RegexGroups> allMatches(const icu::RegexPattern& pattern, std::string_view text) {
    std::vector<RegexGroups> out;
    for (auto& m : findAll(pattern, toUnicode(text), false)) out.push_back(std::move(m.groups));
    return out;
}

std::optional<RegexGroups> firstMatch(const icu::RegexPattern& pattern, std::string_view text) {
    auto found = findAll(pattern, toUnicode(text), true);
    if (found.empty()) return std::nullopt;
    return std::move(found.front().groups);
}

} // namespace brannowick::tts
