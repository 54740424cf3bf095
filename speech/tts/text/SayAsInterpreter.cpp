#include "speech/tts/text/SayAsInterpreter.h"

#include "speech/tts/internal/TtsUnicode.h"

#include <unicode/rbnf.h>

#include <array>
#include <limits>
#include <memory>
#include <stdexcept>

namespace brannowick::SayAsInterpreter {

using namespace brannowick::tts;

namespace {

constexpr std::array<const char*, 19> kOrdinals{
    "first", "second", "third", "fourth", "fifth", "sixth", "seventh", "eighth", "ninth", "tenth",
    "eleventh", "twelfth", "thirteenth", "fourteenth", "fifteenth", "sixteenth", "seventeenth", "eighteenth", "nineteenth"};
constexpr std::array<const char*, 13> kMonths{"", "January", "February", "March", "April", "May", "June", "July",
                                              "August", "September", "October", "November", "December"};
constexpr std::array<const char*, 10> kDigits{"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};

const icu::RuleBasedNumberFormat& sharedFormatter() {
    static const std::unique_ptr<icu::RuleBasedNumberFormat> formatter = [] {
        UErrorCode status = U_ZERO_ERROR;
        auto f = std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_SPELLOUT, icu::Locale("en_US_POSIX"), status);
        if (U_FAILURE(status)) throw std::logic_error("ICU spell-out formatter unavailable");
        f->setDefaultRuleSet(icu::UnicodeString(u"%spellout-numbering"), status);
        if (U_FAILURE(status)) throw std::logic_error("ICU spell-out rule set unavailable");
        return f;
    }();
    return *formatter;
}

// Spell-out words, or none when the formatter gives nothing.
std::optional<std::string> spellOut(int64_t n) {
    // The rules cannot negate the most negative value; the CLDR rule for a
    // negative number is "minus " and the words of its magnitude, which from
    // 10^18 on are grouped digits.
    if (n == std::numeric_limits<int64_t>::min()) return std::string("minus 9,223,372,036,854,775,808");
    thread_local std::unique_ptr<icu::RuleBasedNumberFormat> formatter(sharedFormatter().clone());
    icu::UnicodeString out;
    icu::FieldPosition position;
    UErrorCode status = U_ZERO_ERROR;
    formatter->format(static_cast<int64_t>(n), out, position, status);
    if (U_FAILURE(status) || out.isEmpty()) return std::nullopt;
    return toUtf8(out);
}

std::string numericCharacters(const std::string& text, bool keepHyphen) {
    std::string out;
    for (const auto& c : graphemes(text))
        if (isNumericCharacter(c) || (keepHyphen && c == "-")) out += c;
    return out;
}

bool endsWith(const std::string& s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string cardinalOfText(const std::string& text) {
    if (auto n = readInteger(numericCharacters(text, true)))
        if (auto words = spellOut(*n)) return *words;
    return text;
}

std::string digitWords(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c < '0' || c > '9') continue;
        if (!out.empty()) out += ' ';
        out += kDigits[static_cast<std::size_t>(c - '0')];
    }
    return out;
}

std::string dateWords(const std::string& text, const std::optional<std::string>& format) {
    static const auto numberPattern = compilePattern("\\d+");
    std::vector<int64_t> numbers;
    for (const auto& groups : allMatches(*numberPattern, text))
        if (auto n = readInteger(groups[0])) numbers.push_back(*n);
    if (numbers.empty()) return text;
    std::string f = format ? lowercased(*format) : "mdy";
    auto month = [](int64_t m) -> std::optional<std::string> {
        if (m < 1 || m > 12) return std::nullopt;
        return std::string(kMonths[static_cast<std::size_t>(m)]);
    };
    // Order of the parts: 'm' month, 'd' day (ordinal), 'y' year.
    std::string order = f;
    if (order != "mdy" && order != "dmy" && order != "ymd" && order != "md" && order != "dm" && order != "y" &&
        order != "m" && order != "d")
        order = "mdy";
    if (numbers.size() < order.size()) return text;
    std::string out;
    for (std::size_t k = 0; k < order.size(); ++k) {
        std::string part;
        switch (order[k]) {
        case 'm': {
            auto m = month(numbers[k]);
            if (!m) return text;
            part = *m;
            break;
        }
        case 'd': part = ordinalWords(numbers[k]); break;
        default: part = yearWords(numbers[k]); break;
        }
        if (!out.empty()) out += ' ';
        out += part;
    }
    return out.empty() ? text : out;
}

std::string timeWords(const std::string& text) {
    if (text.find('\'') != std::string::npos || text.find('"') != std::string::npos) {
        static const auto minutesPattern = compilePattern("(\\d+)'");
        static const auto secondsPattern = compilePattern("(\\d+)\"");
        auto read = [&](const icu::RegexPattern& p) -> int64_t {
            auto m = firstMatch(p, text);
            if (!m) return 0;
            return readInteger((*m)[1]).value_or(0);
        };
        const int64_t minutes = read(*minutesPattern), seconds = read(*secondsPattern);
        std::string out;
        if (minutes >= 1) out = cardinalWords(minutes) + (minutes == 1 ? " minute" : " minutes");
        if (seconds > 0) {
            if (!out.empty()) out += ' ';
            out += cardinalWords(seconds) + (seconds == 1 ? " second" : " seconds");
        }
        return out.empty() ? text : out;
    }
    if (text.find(':') != std::string::npos) {
        std::vector<int64_t> parts;
        for (const auto& piece : splitNonEmpty(text, ':'))
            if (auto n = readInteger(trimBlanks(piece))) parts.push_back(*n);
        if (parts.size() < 2) return text;
        const int64_t h = parts[0], m = parts[1];
        if (m == 0) return cardinalWords(h) + " o'clock";
        if (m >= 1 && m <= 9) return cardinalWords(h) + " oh " + cardinalWords(m);
        return cardinalWords(h) + " " + cardinalWords(m);
    }
    return text;
}

std::optional<std::string> simpleFractionWords(const std::string& text) {
    const auto pieces = splitNonEmpty(text, '/');
    if (pieces.size() != 2) return std::nullopt;
    const auto numerator = readInteger(trimBlanks(pieces[0]));
    const auto denominator = readInteger(trimBlanks(pieces[1]));
    if (!numerator || !denominator || *denominator < 1) return std::nullopt;
    const int64_t n = *numerator, d = *denominator;
    if (d == 2) return n == 1 ? std::string("one half") : cardinalWords(n) + " halves";
    if (d == 4) return n == 1 ? std::string("one quarter") : cardinalWords(n) + " quarters";
    return cardinalWords(n) + " " + ordinalWords(d) + (n == 1 ? "" : "s");
}

std::string fractionWords(const std::string& text) {
    const auto pieces = splitNonEmpty(replaceAll(text, "+", " "), ' ');
    if (pieces.size() == 2) {
        if (auto whole = readInteger(pieces[0]))
            if (auto f = simpleFractionWords(pieces[1])) return cardinalWords(*whole) + " and " + *f;
    }
    return simpleFractionWords(text).value_or(text);
}

std::string characters(const std::string& text) {
    std::string out;
    for (const auto& c : graphemes(text)) {
        if (!out.empty()) out += ' ';
        out += c;
    }
    return out;
}

} // namespace

std::string cardinalWords(int64_t n) {
    return spellOut(n).value_or(std::to_string(n));
}

std::string ordinalWords(int64_t n) {
    if (n >= 1 && n <= 19) return kOrdinals[static_cast<std::size_t>(n - 1)];
    auto spelled = spellOut(n);
    if (!spelled) return std::to_string(n) + "th";
    std::string w = *spelled;
    // Remainders of the magnitude, so negative numbers pick the same endings.
    const int64_t r100 = n % 100 < 0 ? -(n % 100) : n % 100;
    const int64_t r10 = r100 % 10;
    auto replaceEnding = [&](std::string_view ending, std::string_view by) {
        w.replace(w.size() - ending.size(), ending.size(), by);
        return w;
    };
    if (r100 >= 11 && r100 <= 13) {
        if (endsWith(w, "eleven")) return replaceEnding("eleven", "eleventh");
        if (endsWith(w, "twelve")) return replaceEnding("twelve", "twelfth");
        if (endsWith(w, "thirteen")) return replaceEnding("thirteen", "thirteenth");
        return w + "th";
    }
    if (r10 == 0 && endsWith(w, "y")) return replaceEnding("y", "ieth");
    if (r10 == 1 && endsWith(w, "one")) return replaceEnding("one", "first");
    if (r10 == 2 && endsWith(w, "two")) return replaceEnding("two", "second");
    if (r10 == 3 && endsWith(w, "three")) return replaceEnding("three", "third");
    if (r10 == 5 && endsWith(w, "five")) return replaceEnding("five", "fifth");
    if (r10 == 8 && endsWith(w, "eight")) return replaceEnding("eight", "eighth");
    if (r10 == 9 && endsWith(w, "nine")) return replaceEnding("nine", "ninth");
    return w + "th";
}

std::string yearWords(int64_t n) {
    if (n < 1000 || n > 9999) return cardinalWords(n);
    if (n == 2000) return "two thousand";
    if (n % 100 == 0) return cardinalWords(n / 100) + " hundred";
    if (n >= 2001 && n <= 2009) return "two thousand " + cardinalWords(n % 100);
    if (n % 100 <= 9) return cardinalWords(n / 100) + " oh " + cardinalWords(n % 100);
    return cardinalWords(n / 100) + " " + cardinalWords(n % 100);
}

std::string interpret(const std::string& content, const std::string& interpretAs, const std::optional<std::string>& format) {
    const std::string kind = trimBlanks(lowercased(interpretAs));
    const std::string text = trimBlanks(content);
    if (kind == "characters" || kind == "spell-out") return characters(text);
    if (kind == "cardinal" || kind == "number") return cardinalOfText(text);
    if (kind == "ordinal") {
        auto n = readInteger(numericCharacters(text, false));
        return n ? ordinalWords(*n) : text;
    }
    if (kind == "year") {
        auto n = readInteger(numericCharacters(text, false));
        return n ? yearWords(*n) : content;
    }
    if (kind == "digits") return digitWords(text);
    if (kind == "date") return dateWords(text, format);
    if (kind == "time") return timeWords(text);
    if (kind == "telephone") return digitWords(numericCharacters(text, false));
    if (kind == "fraction") return fractionWords(text);
    return content;
}

} // namespace brannowick::SayAsInterpreter
