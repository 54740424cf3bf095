#include "speech/tts/NemoTextNormalizer.h"

#include "textnorm/include/txnorm.h"

#include <array>
#include <memory>

namespace brannowick {

namespace {
constexpr std::array<std::pair<NemoTextNormalizer::Language, std::string_view>, 7> kCodes{{
    {NemoTextNormalizer::Language::english, "en"},
    {NemoTextNormalizer::Language::mandarin, "zh"},
    {NemoTextNormalizer::Language::japanese, "ja"},
    {NemoTextNormalizer::Language::french, "fr"},
    {NemoTextNormalizer::Language::spanish, "es"},
    {NemoTextNormalizer::Language::german, "de"},
    {NemoTextNormalizer::Language::hindi, "hi"},
}};

// The library's answer copied and released; none for a null answer.
std::optional<std::string> take(char* answer, void (*release)(char*)) {
    if (!answer) return std::nullopt;
    std::string copy(answer);
    if (release) release(answer);
    return copy;
}
} // namespace

TtsNormalizerLibrary TtsNormalizerLibrary::native() {
    TtsNormalizerLibrary l;
    l.tn = &txnorm_tn;
    l.tnRulesSpan = &txnorm_tn_rules_span;
    l.stringFree = &txnorm_string_free;
    return l;
}

std::string_view NemoTextNormalizer::rawValue(Language language) {
    for (const auto& [l, code] : kCodes)
        if (l == language) return code;
    return "en";
}

std::optional<NemoTextNormalizer::Language> NemoTextNormalizer::languageFromRawValue(std::string_view raw) {
    for (const auto& [l, code] : kCodes)
        if (code == raw) return l;
    return std::nullopt;
}

std::optional<std::string> NemoTextNormalizer::rewrite(const std::string& text, Language language,
                                                       const TtsNormalizerLibrary& library) {
    const std::string code(rawValue(language));
    for (auto pass : {library.tn, library.tnRulesSpan}) {
        if (!pass) continue;
        auto answer = take(pass(text.c_str(), code.c_str()), library.stringFree);
        if (answer && *answer != text) return answer;
    }
    return std::nullopt;
}

std::string NemoTextNormalizer::normalize(const std::string& text, Language language, const TtsNormalizerLibrary& library) {
    auto answer = rewrite(text, language, library);
    return answer ? std::move(*answer) : text;
}

std::string NemoTextNormalizer::normalize(const std::string& text, Language language) {
    static const TtsNormalizerLibrary library = TtsNormalizerLibrary::native();
    return normalize(text, language, library);
}

} // namespace brannowick
