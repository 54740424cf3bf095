#pragma once
// The US-English pronunciation lexicon ("us_lexicon_cache.json") that the
// English phonemizers look words up in, filtered to the phoneme tokens the
// caller's model can synthesise.
//
//   LexiconAssetCache cache;
//   cache.ensureLoaded(kokoroFolder, model.phonemeSymbols());
//   auto [words, caseSensitive] = cache.lexicons();
//
// Thread-safety: thread-safe. The file is read and filtered outside the lock;
// the maps are swapped in under it, so a reader sees the old pair or the new one.

#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace brannowick {

class LexiconAssetCache {
public:
    using Lexicon = std::unordered_map<std::string, std::vector<std::string>>;

    struct Lexicons {
        Lexicon word;           // keyed by lower-cased word
        Lexicon caseSensitive;  // keyed by the word as written
    };

    static constexpr const char* fileName = "us_lexicon_cache.json";

    // Loads unless already loaded with case-sensitive entries. Throws
    // TTSError::processingFailed: missing file or no entries (state kept);
    // unreadable or malformed file (both maps emptied).
    void ensureLoaded(const std::filesystem::path& kokoroDirectory, const std::set<std::string>& allowedTokens);

    Lexicons lexicons() const;
    bool isLoaded() const;

private:
    mutable std::mutex mutex_;
    Lexicon wordToPhonemes_;               // guarded by mutex_
    Lexicon caseSensitiveWordToPhonemes_;  // guarded by mutex_
    bool isLoaded_ = false;                // guarded by mutex_
};

} // namespace brannowick
