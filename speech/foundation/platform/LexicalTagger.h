#pragma once
// Word classes for the normaliser bridge: whether a word at a position of a
// text is used as a noun, verb, adjective, adverb or something else.
//
// Thread-safety: implementations are immutable and thread-safe.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace brannowick {

enum class LexicalClass { noun, verb, adjective, adverb, pronoun, determiner, preposition, conjunction, number, other };

class LexicalTagger {
public:
    virtual ~LexicalTagger() = default;
    // The class of the word starting at `byteOffset` of `text`, or none.
    virtual std::optional<LexicalClass> lexicalClass(std::string_view text, std::size_t byteOffset) const = 0;
};

// A lexicon tagger: each known word gets its most common class, regardless
// of context. Linux has no system part-of-speech tagger; this covers the
// words the bridge asks about.
class LexiconTagger final : public LexicalTagger {
public:
    std::optional<LexicalClass> lexicalClass(std::string_view text, std::size_t byteOffset) const override;
};

} // namespace brannowick
