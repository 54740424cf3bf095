#pragma once
// English text to one IPA phoneme string, as the StyleTTS2 and Inflect
// engines speak it: numbers and the like spelled out first, then per word the
// lexicon (as written, then lower-cased), the English G2P model for other
// words, and the word's letters when the model gives nothing. Punctuation is
// kept; words are separated by single spaces.
//
// Thread-safety: an immutable value; phonemize may run concurrently (the G2P
// model serialises its own work).

#include "speech/foundation/AppLogger.h"
#include "speech/tts/text/LexiconAssetCache.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brannowick {

class StyleTTS2Phonemizer {
public:
    // A word (lower-cased) to phoneme symbols, or none.
    using WordModel = std::function<std::optional<std::vector<std::string>>(const std::string&)>;

    // The word model defaults to the shared English G2P model.
    StyleTTS2Phonemizer(AppLogger logger, LexiconAssetCache::Lexicon words, LexiconAssetCache::Lexicon caseSensitive,
                        WordModel model = {});

    // Throws what the word model throws.
    std::string phonemize(const std::string& text) const;

    const LexiconAssetCache::Lexicon& words() const { return words_; }

private:
    AppLogger logger_;
    LexiconAssetCache::Lexicon words_;
    LexiconAssetCache::Lexicon caseSensitive_;
    WordModel model_;
};

} // namespace brannowick
