#include "speech/tts/text/SSMLProcessor.h"

#include "speech/tts/internal/TtsUnicode.h"
#include "speech/tts/text/SSMLTagParser.h"
#include "speech/tts/text/SayAsInterpreter.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace brannowick {

using namespace brannowick::tts;

namespace {

bool isWordCharacter(const std::string& character) {
    const char32_t first = firstScalar(character);
    if (u_hasBinaryProperty(static_cast<UChar32>(first), UCHAR_ALPHABETIC) ||
        u_getIntPropertyValue(static_cast<UChar32>(first), UCHAR_NUMERIC_TYPE) != U_NT_NONE)
        return true;
    if (first == 0x27 || first == 0x2BC || first == 0x201B || first == 0x2035 || first == 0x2032) return true;
    for (char32_t c : scalars(character))
        if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI) ||
            u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI_PRESENTATION))
            return true;
    return false;
}

std::vector<std::string> phTokens(const std::string& ph) {
    const std::string trimmed = trimBlanks(ph);
    if (trimmed.find(' ') == std::string::npos) return {trimmed};
    return splitNonEmpty(trimmed, ' ');
}

} // namespace

int64_t SSMLProcessor::wordIndex(std::string_view text, std::size_t position) {
    int64_t count = 0;
    bool inWord = false;
    for (const auto& character : graphemes(text.substr(0, std::min(position, text.size())))) {
        if (isWordCharacter(character)) {
            inWord = true;
        } else if (inWord) {
            ++count;
            inWord = false;
        }
    }
    return count;
}

SSMLProcessingResult SSMLProcessor::process(const std::string& text) {
    if (text.find('<') == std::string::npos) return {text, {}};
    auto tags = SSMLTagParser::parse(text);
    // The elements are replaced front to back so that a phoneme element's word
    // index is counted on the processed text before it: the elements earlier
    // in the text are already plain words by then, not mark-up.
    std::reverse(tags.begin(), tags.end());
    std::string out;
    std::vector<TtsPhoneticOverride> overrides;
    std::size_t at = 0;
    for (const auto& tag : tags) {
        if (tag.start < at) continue;  // overlapping mark-up: the earlier element wins
        out.append(text, at, tag.start - at);
        if (const auto* phoneme = std::get_if<SSMLParsedTag::Phoneme>(&tag.type)) {
            overrides.push_back({wordIndex(out, out.size()), phTokens(phoneme->ph), scalarStrings(phoneme->ph),
                                 phoneme->ph, trimBlanks(phoneme->text)});
            out += phoneme->text;
        } else if (const auto* sub = std::get_if<SSMLParsedTag::Sub>(&tag.type)) {
            out += sub->alias;
        } else if (const auto* sayAs = std::get_if<SSMLParsedTag::SayAs>(&tag.type)) {
            out += SayAsInterpreter::interpret(sayAs->text, sayAs->interpretAs, sayAs->format);
        }
        at = tag.end;
    }
    out.append(text, at, std::string::npos);
    // Overrides of equal index keep the order they would have had when built
    // from the last element to the first.
    std::reverse(overrides.begin(), overrides.end());
    std::stable_sort(overrides.begin(), overrides.end(),
                     [](const auto& a, const auto& b) { return a.wordIndex < b.wordIndex; });
    return {std::move(out), std::move(overrides)};
}

} // namespace brannowick
