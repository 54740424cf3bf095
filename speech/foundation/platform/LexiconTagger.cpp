#include "speech/foundation/platform/LexicalTagger.h"

#include <unicode/unistr.h>

#include <map>

namespace brannowick {

std::optional<LexicalClass> LexiconTagger::lexicalClass(std::string_view text, std::size_t byteOffset) const {
    static const std::map<std::string, LexicalClass> lexicon{
        {"period", LexicalClass::noun}, {"dash", LexicalClass::noun},   {"colon", LexicalClass::noun},
        {"pipe", LexicalClass::noun},   {"slash", LexicalClass::noun},  {"dot", LexicalClass::noun},
        {"hash", LexicalClass::noun},   {"percent", LexicalClass::noun}, {"plus", LexicalClass::conjunction},
    };
    if (byteOffset >= text.size()) return std::nullopt;
    std::size_t end = byteOffset;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\n') ++end;
    std::string word;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data() + byteOffset, static_cast<int32_t>(end - byteOffset)))
        .toLower()
        .toUTF8String(word);
    // Trailing punctuation belongs to the sentence, not the word.
    while (!word.empty() && (word.back() == '.' || word.back() == ',' || word.back() == '!' || word.back() == '?')) word.pop_back();
    auto it = lexicon.find(word);
    if (it == lexicon.end()) return std::nullopt;
    return it->second;
}

} // namespace brannowick
