#pragma once
// The language hint a caller may give the recognizer; its script drives the
// decoder's token script filter.
//
//   auto lang = languageFromCode("de");   // Language::german
//   Script s = scriptOf(*lang);           // Script::latin
//
// Thread-safety: plain enumeration and pure functions.

#include "speech/asr/Script.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace brannowick {

enum class Language {
    english, spanish, french, german, italian, portuguese, romanian, dutch, danish, swedish, finnish, hungarian,
    estonian, latvian, lithuanian, maltese, polish, czech, slovak, slovenian, croatian, bosnian,
    russian, ukrainian, belarusian, bulgarian, serbian,
    greek,
};

// The 28 cases in declaration order.
std::span<const Language> allLanguages();
// The two-letter ISO 639-1 code ("en").
std::string_view languageCode(Language language);
// The case name ("english").
std::string_view languageName(Language language);
// The case whose code equals `code` exactly (case-sensitive), or none.
std::optional<Language> languageFromCode(std::string_view code);
// Latin for english through bosnian, Cyrillic for russian through serbian, Greek for greek.
Script scriptOf(Language language);

} // namespace brannowick

template <> struct std::hash<brannowick::Language> {
    std::size_t operator()(brannowick::Language language) const noexcept {
        return std::hash<std::string_view>{}(brannowick::languageCode(language));
    }
};
