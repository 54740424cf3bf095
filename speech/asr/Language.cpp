#include "speech/asr/Language.h"

#include <array>

namespace brannowick {

namespace {

struct Entry {
    Language language;
    std::string_view code;
    std::string_view name;
    Script script;
};

constexpr std::array<Entry, 28> kLanguages{{
    {Language::english, "en", "english", Script::latin},
    {Language::spanish, "es", "spanish", Script::latin},
    {Language::french, "fr", "french", Script::latin},
    {Language::german, "de", "german", Script::latin},
    {Language::italian, "it", "italian", Script::latin},
    {Language::portuguese, "pt", "portuguese", Script::latin},
    {Language::romanian, "ro", "romanian", Script::latin},
    {Language::dutch, "nl", "dutch", Script::latin},
    {Language::danish, "da", "danish", Script::latin},
    {Language::swedish, "sv", "swedish", Script::latin},
    {Language::finnish, "fi", "finnish", Script::latin},
    {Language::hungarian, "hu", "hungarian", Script::latin},
    {Language::estonian, "et", "estonian", Script::latin},
    {Language::latvian, "lv", "latvian", Script::latin},
    {Language::lithuanian, "lt", "lithuanian", Script::latin},
    {Language::maltese, "mt", "maltese", Script::latin},
    {Language::polish, "pl", "polish", Script::latin},
    {Language::czech, "cs", "czech", Script::latin},
    {Language::slovak, "sk", "slovak", Script::latin},
    {Language::slovenian, "sl", "slovenian", Script::latin},
    {Language::croatian, "hr", "croatian", Script::latin},
    {Language::bosnian, "bs", "bosnian", Script::latin},
    {Language::russian, "ru", "russian", Script::cyrillic},
    {Language::ukrainian, "uk", "ukrainian", Script::cyrillic},
    {Language::belarusian, "be", "belarusian", Script::cyrillic},
    {Language::bulgarian, "bg", "bulgarian", Script::cyrillic},
    {Language::serbian, "sr", "serbian", Script::cyrillic},
    {Language::greek, "el", "greek", Script::greek},
}};

constexpr std::array<Language, 28> kOrder = [] {
    std::array<Language, 28> out{};
    for (std::size_t k = 0; k < kLanguages.size(); ++k) out[k] = kLanguages[k].language;
    return out;
}();

const Entry& entry(Language language) { return kLanguages[static_cast<std::size_t>(language)]; }

} // namespace

std::span<const Language> allLanguages() { return kOrder; }
std::string_view languageCode(Language language) { return entry(language).code; }
std::string_view languageName(Language language) { return entry(language).name; }
Script scriptOf(Language language) { return entry(language).script; }

std::optional<Language> languageFromCode(std::string_view code) {
    for (const auto& e : kLanguages)
        if (e.code == code) return e.language;
    return std::nullopt;
}

} // namespace brannowick
