#include "speech/tts/text/EnglishTextNormalizer.h"

#include "speech/tts/internal/TtsUnicode.h"
#include "speech/tts/text/SayAsInterpreter.h"

#include <unicode/regex.h>

#include <map>

namespace brannowick {

using namespace brannowick::tts;

namespace {

#define GUARD "(?<![A-Za-z0-9.,:])"

struct Patterns {
    std::unique_ptr<icu::RegexPattern> roman = compilePattern("^(X{0,3})(IX|IV|V?I{0,3})$");
    std::unique_ptr<icu::RegexPattern> parenthesised =
        compilePattern("(?<!\\p{L})\\(([ivx]{1,7}|[IVX]{1,7})\\)(?![\\p{L}0-9])");
    std::unique_ptr<icu::RegexPattern> listMarker =
        compilePattern("(^[ \\t]*|[;:,.]\\s)([ivx]{1,7}|[IVX]{1,7})(\\)(?![\\p{L}0-9])|\\.(?=\\s))", UREGEX_MULTILINE);
    std::unique_ptr<icu::RegexPattern> clock =
        compilePattern(GUARD "(1[0-2]|[1-9]):([0-5][0-9])\\s*([AaPp])(?:\\.[Mm]\\.?|[Mm])(?![A-Za-z])");
    std::unique_ptr<icu::RegexPattern> decade = compilePattern(GUARD "'?([0-9]{4}|[0-9]{2})s(?![A-Za-z0-9])");
    std::unique_ptr<icu::RegexPattern> decimal =
        compilePattern(GUARD "([0-9]+)\\.([0-9]+)(?![A-Za-z0-9])(?![.,:][0-9])");
    std::unique_ptr<icu::RegexPattern> ordinal = compilePattern(GUARD "([0-9]+)(st|nd|rd|th)(?![A-Za-z])");
    std::unique_ptr<icu::RegexPattern> leadingZero = compilePattern(GUARD "(0[0-9]+)(?![A-Za-z0-9])(?![.,:][0-9])");
    std::unique_ptr<icu::RegexPattern> year = compilePattern(GUARD "([0-9]{4})(?![A-Za-z0-9])(?![.,:][0-9])");
    std::unique_ptr<icu::RegexPattern> cardinal = compilePattern(GUARD "([0-9]+)(?![A-Za-z0-9])(?![.,:][0-9])");
};

#undef GUARD

const Patterns& patterns() {
    static const Patterns p;
    return p;
}

// Hyphens become spaces; words that still hold a numeric character mean the
// interpreter could not read its input, so the rule declines.
std::optional<std::string> commonTail(std::string words) {
    words = replaceAll(std::move(words), "-", " ");
    if (hasNumericCharacter(words)) return std::nullopt;
    return words;
}

std::optional<std::string> spoken(const std::string& text, const char* kind) {
    return commonTail(SayAsInterpreter::interpret(text, kind));
}

std::optional<int> romanValue(const std::string& token) {
    static const std::map<std::string, int> units{{"", 0},  {"I", 1},  {"II", 2},   {"III", 3}, {"IV", 4},
                                                  {"V", 5}, {"VI", 6}, {"VII", 7}, {"VIII", 8}, {"IX", 9}};
    auto m = firstMatch(*patterns().roman, uppercased(token));
    if (!m) return std::nullopt;
    const int value = 10 * static_cast<int>((*m)[1].size()) + units.at((*m)[2]);
    if (value < 1) return std::nullopt;
    return value;
}

// A lone numeral is spelled only when it cannot be a letter or an
// abbreviation: lower case, and "i" or two or more characters not all "x".
bool passesLoneNumeralTest(const std::string& token) {
    if (lowercased(token) != token) return false;
    if (token == "i") return true;
    return token.size() >= 2 && token.find_first_not_of('x') != std::string::npos;
}

std::string spellRomanMarkers(const std::string& text) {
    const auto& p = patterns();
    std::vector<std::string> candidates;
    for (const auto& g : allMatches(*p.parenthesised, text))
        if (romanValue(g[1])) candidates.push_back(g[1]);
    for (const auto& g : allMatches(*p.listMarker, text))
        if (romanValue(g[2])) candidates.push_back(g[2]);
    if (candidates.empty()) return text;
    const bool force = candidates.size() > 1;
    auto spell = [force](const std::string& token) -> std::optional<std::string> {
        const auto value = romanValue(token);
        if (!value) return std::nullopt;
        if (!force && !passesLoneNumeralTest(token)) return std::nullopt;
        return spoken(std::to_string(*value), "cardinal");
    };
    std::string out = replaceMatches(*p.parenthesised, text, [&](const RegexGroups& g) -> std::optional<std::string> {
        auto words = spell(g[1]);
        if (!words) return std::nullopt;
        return "(" + *words + ")";
    });
    return replaceMatches(*p.listMarker, out, [&](const RegexGroups& g) -> std::optional<std::string> {
        auto words = spell(g[2]);
        if (!words) return std::nullopt;
        return g[1] + *words + g[3];
    });
}

std::string pluralLastWord(const std::string& words) {
    auto pieces = splitNonEmpty(words, ' ');
    if (pieces.empty()) return words;
    auto& last = pieces.back();
    if (!last.empty() && last.back() == 'y') last = last.substr(0, last.size() - 1) + "ies";
    else last += "s";
    std::string out;
    for (const auto& piece : pieces) out += (out.empty() ? "" : " ") + piece;
    return out;
}

} // namespace

std::string EnglishTextNormalizer::applyFallbackRules(const std::string& input) {
    const auto& p = patterns();
    std::string text = replaceMatches(*p.clock, input, [](const RegexGroups& g) -> std::optional<std::string> {
        auto words = spoken(g[1] + ":" + g[2], "time");
        if (!words) return std::nullopt;
        return *words + (lowercased(g[3]) == "p" ? " p m" : " a m");
    });
    text = replaceMatches(*p.decade, text, [](const RegexGroups& g) -> std::optional<std::string> {
        const std::string& digits = g[1];
        const auto value = readInteger(digits);
        if (digits.back() != '0' || !value || *value == 0) return std::nullopt;
        auto words = spoken(digits, digits.size() == 4 ? "year" : "cardinal");
        if (!words || words->empty()) return std::nullopt;
        return pluralLastWord(*words);
    });
    text = replaceMatches(*p.decimal, text, [](const RegexGroups& g) -> std::optional<std::string> {
        auto integer = spoken(g[1], "cardinal");
        if (!integer) return std::nullopt;
        const std::string digits = SayAsInterpreter::interpret(g[2], "digits");
        if (hasNumericCharacter(digits)) return std::nullopt;
        return *integer + " point " + digits;
    });
    text = replaceMatches(*p.ordinal, text, [](const RegexGroups& g) -> std::optional<std::string> {
        const auto n = readInteger(g[1]);
        if (!n) return std::nullopt;
        const int64_t r100 = *n % 100, r10 = *n % 10;
        std::string expected = "th";
        if (!(r100 >= 11 && r100 <= 13)) {
            if (r10 == 1) expected = "st";
            else if (r10 == 2) expected = "nd";
            else if (r10 == 3) expected = "rd";
        }
        if (lowercased(g[2]) != expected) return std::nullopt;
        return spoken(g[1], "ordinal");
    });
    text = replaceMatches(*p.leadingZero, text, [](const RegexGroups& g) -> std::optional<std::string> {
        std::string digits = SayAsInterpreter::interpret(g[1], "digits");
        if (hasNumericCharacter(digits)) return std::nullopt;
        return digits;
    });
    text = replaceMatches(*p.year, text, [](const RegexGroups& g) -> std::optional<std::string> {
        const auto n = readInteger(g[1]);
        if (!n || *n < 1000 || *n > 2099) return std::nullopt;
        return spoken(g[1], "year");
    });
    return replaceMatches(*p.cardinal, text, [](const RegexGroups& g) { return spoken(g[1], "cardinal"); });
}

std::string EnglishTextNormalizer::normalize(const std::string& text, const TtsNormalizerLibrary& library) {
    const std::string marked = spellRomanMarkers(text);
    if (auto rewritten = NemoTextNormalizer::rewrite(marked, NemoTextNormalizer::Language::english, library))
        return *rewritten;
    return applyFallbackRules(marked);
}

std::string EnglishTextNormalizer::normalize(const std::string& text) {
    static const TtsNormalizerLibrary library = TtsNormalizerLibrary::native();
    return normalize(text, library);
}

bool isAllCapsAcronym(std::string_view word) {
    const auto characters = graphemes(word);
    if (characters.size() < 2 || characters.size() > 5) return false;
    for (const auto& c : characters)
        if (c.size() != 1 || c[0] < 'A' || c[0] > 'Z') return false;
    return true;
}

const std::set<std::string>& letterNameOverrideWords() {
    static const std::set<std::string> words{"AI", "US"};
    return words;
}

} // namespace brannowick
