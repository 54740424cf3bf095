#pragma once
// The speech package's front door to the native text normaliser (txnorm):
// spoken-to-written and written-to-spoken conversion, the library's custom
// rules, and protection of words that name symbols ("period", "dash", ...)
// when a sentence uses them as ordinary words.
//
//   auto text = TextNormalizer::shared().normalize("it costs twenty dollars");
//
// A library answer of "no result" always means the input comes back unchanged.
// Thread-safety: thread-safe; every call uses its own buffers, and the
// library guards its rule table itself.

#include "speech/asr/ASRResult.h"
#include "speech/foundation/platform/LexicalTagger.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace brannowick {

// The library entry points the bridge calls; `native()` binds txnorm's exports.
struct TextNormalizerLibrary {
    char* (*itn)(const char*) = nullptr;
    char* (*itnWithOptions)(const char*, int, uint32_t, int) = nullptr;
    char* (*itnWhole)(const char*) = nullptr;
    char* (*tnWhole)(const char*) = nullptr;
    char* (*tnSpans)(const char*) = nullptr;
    void (*customRuleAdd)(const char*, const char*) = nullptr;
    bool (*customRuleRemove)(const char*) = nullptr;
    void (*customRulesClear)() = nullptr;
    std::size_t (*customRuleCount)() = nullptr;
    void (*stringFree)(char*) = nullptr;
    const char* (*version)() = nullptr;

    static TextNormalizerLibrary native();
};

class TextNormalizer {
public:
    TextNormalizer(TextNormalizerLibrary library, std::shared_ptr<const LexicalTagger> tagger);

    // Over the native library and the lexicon tagger; lives for the process.
    static TextNormalizer& shared();

    bool isNativeAvailable() const noexcept { return true; }

    // Spoken to written, with symbol-word protection.
    std::string normalize(const std::string& text) const;
    // maxSpan: tokens per candidate span; 0 lets the library use 16.
    std::string normalizeWithOptions(const std::string& text, uint32_t maxSpan) const;
    ASRResult normalizeResult(const ASRResult& result) const;

    // Direct calls without protection.
    std::string normalizeWholeText(const std::string& text) const;
    std::string verbalizeWholeText(const std::string& text) const;
    std::string verbalize(const std::string& text) const;

    void addCustomRule(const std::string& spoken, const std::string& written) const;
    bool removeCustomRule(const std::string& spoken) const;
    void clearCustomRules() const;
    int64_t customRuleCount() const;
    std::optional<std::string> version() const;

    // "period", "dash", "colon", "pipe", "slash", "dot", "plus", "hash", "percent".
    static const std::set<std::string>& symbolWords();
    // Replaces symbol words used as nouns, verbs, adjectives or adverbs (in a
    // text of more than one word) with private-use placeholders U+E000,
    // U+E001, ...; returns the text joined by single spaces and the map from
    // placeholder to word. A text without symbol words comes back unchanged.
    std::pair<std::string, std::map<std::string, std::string>> protectSymbolWords(const std::string& text) const;

private:
    // The library's answer copied and released, or none for a null answer.
    std::optional<std::string> take(char* answer) const;

    TextNormalizerLibrary library_;
    std::shared_ptr<const LexicalTagger> tagger_;
};

} // namespace brannowick
