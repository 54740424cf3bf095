#pragma once
// Written-to-spoken normalisation for synthesis through the native text
// normaliser (txnorm): its grammars first, then its rule search when the
// grammars leave the text as it was. Any failure leaves the text unchanged.
//
//   auto spoken = NemoTextNormalizer::normalize("It costs $5", NemoTextNormalizer::Language::english);
//
// Thread-safety: thread-safe; the library calls keep no state of ours.

#include <optional>
#include <string>
#include <string_view>

namespace brannowick {

// The library entry points the bridge calls; `native()` binds txnorm's
// exports, tests bind fakes.
struct TtsNormalizerLibrary {
    char* (*tn)(const char* text, const char* language) = nullptr;
    char* (*tnRulesSpan)(const char* text, const char* language) = nullptr;
    void (*stringFree)(char*) = nullptr;

    static TtsNormalizerLibrary native();
};

class NemoTextNormalizer {
public:
    enum class Language { english, mandarin, japanese, french, spanish, german, hindi };

    // "en", "zh", "ja", "fr", "es", "de", "hi".
    static std::string_view rawValue(Language language);
    // Exactly those seven codes, case-sensitive.
    static std::optional<Language> languageFromRawValue(std::string_view raw);

    static constexpr bool isAvailable() { return true; }

    static std::string normalize(const std::string& text, Language language);
    static std::string normalize(const std::string& text, Language language, const TtsNormalizerLibrary& library);

    // The library's rewrite of the text, or none when both of its passes give
    // nothing or the text back unchanged.
    static std::optional<std::string> rewrite(const std::string& text, Language language,
                                              const TtsNormalizerLibrary& library);
};

} // namespace brannowick
