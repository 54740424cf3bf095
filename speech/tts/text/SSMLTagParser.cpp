#include "speech/tts/text/SSMLTagParser.h"

#include "speech/tts/internal/TtsUnicode.h"

#include <algorithm>

namespace brannowick {

using namespace brannowick::tts;

namespace {

struct Patterns {
    std::unique_ptr<icu::RegexPattern> phoneme = compilePattern("<phoneme\\s+([^>]+)>([^<]*)</phoneme>", UREGEX_CASE_INSENSITIVE);
    std::unique_ptr<icu::RegexPattern> sub = compilePattern("<sub\\s+([^>]+)>([^<]*)</sub>", UREGEX_CASE_INSENSITIVE);
    std::unique_ptr<icu::RegexPattern> sayAs = compilePattern("<say-as\\s+([^>]+)>([^<]*)</say-as>", UREGEX_CASE_INSENSITIVE);
    std::unique_ptr<icu::RegexPattern> ph = compilePattern("\\bph\\s*=\\s*[\"']([^\"']*)[\"']", UREGEX_CASE_INSENSITIVE);
    std::unique_ptr<icu::RegexPattern> alphabet = compilePattern("\\balphabet\\s*=\\s*[\"']([^\"']*)[\"']", UREGEX_CASE_INSENSITIVE);
    std::unique_ptr<icu::RegexPattern> alias = compilePattern("\\balias\\s*=\\s*[\"']([^\"']*)[\"']", UREGEX_CASE_INSENSITIVE);
    std::unique_ptr<icu::RegexPattern> interpretAs = compilePattern("\\binterpret-as\\s*=\\s*[\"']([^\"']*)[\"']", UREGEX_CASE_INSENSITIVE);
    std::unique_ptr<icu::RegexPattern> format = compilePattern("\\bformat\\s*=\\s*[\"']([^\"']*)[\"']", UREGEX_CASE_INSENSITIVE);
};

const Patterns& patterns() {
    static const Patterns p;
    return p;
}

std::optional<std::string> attribute(const icu::RegexPattern& pattern, const std::string& attributes) {
    auto m = firstMatch(pattern, attributes);
    if (!m) return std::nullopt;
    return (*m)[1];
}

} // namespace

std::vector<SSMLParsedTag> SSMLTagParser::parse(const std::string& text) {
    const auto& p = patterns();
    const icu::UnicodeString unicode = toUnicode(text);
    // Match spans are UTF-16 offsets; callers edit the UTF-8 text.
    auto byteOffset = [&](int32_t utf16) { return toUtf8(unicode.tempSubString(0, utf16)).size(); };
    std::vector<SSMLParsedTag> tags;
    auto collect = [&](const icu::RegexPattern& pattern, auto makeType) {
        for (const auto& m : findMatches(pattern, unicode)) {
            auto type = makeType(m.groups[1], m.groups[2]);
            if (!type) continue;
            tags.push_back(SSMLParsedTag{std::move(*type), byteOffset(m.start), byteOffset(m.end)});
        }
    };
    collect(*p.phoneme, [&](const std::string& attributes, const std::string& enclosed) -> std::optional<SSMLParsedTag::TagType> {
        auto ph = attribute(*p.ph, attributes);
        if (!ph) return std::nullopt;
        return SSMLParsedTag::Phoneme{attribute(*p.alphabet, attributes).value_or("ipa"), *ph, enclosed};
    });
    collect(*p.sub, [&](const std::string& attributes, const std::string& enclosed) -> std::optional<SSMLParsedTag::TagType> {
        auto alias = attribute(*p.alias, attributes);
        if (!alias) return std::nullopt;
        return SSMLParsedTag::Sub{*alias, enclosed};
    });
    collect(*p.sayAs, [&](const std::string& attributes, const std::string& enclosed) -> std::optional<SSMLParsedTag::TagType> {
        auto kind = attribute(*p.interpretAs, attributes);
        if (!kind) return std::nullopt;
        return SSMLParsedTag::SayAs{*kind, attribute(*p.format, attributes), enclosed};
    });
    std::stable_sort(tags.begin(), tags.end(), [](const auto& a, const auto& b) { return a.start > b.start; });
    return tags;
}

} // namespace brannowick
