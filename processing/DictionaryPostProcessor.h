// Rewrites words and short phrases the recognizer misheard into the spelling
// of the user's custom dictionary, from the dictionary's misheard forms
// (origin aliases): "cube control" becomes "kubectl". A word that already is
// a dictionary word is left alone; pairs the user rejected are held back, and
// so is a common English word turned into a learned dictionary word unless
// the screen around the dictation shows that word.
//
//   auto r = DictionaryPostProcessor::shared().apply(text, skip, context, true, true, true);
//   // r.text, r.corrections, r.skipped
//
// The shared instance reads the live dictionary (configureShared) and drops
// its tables on "DictionaryDidChange"; a snapshot instance works over a fixed
// DictionaryProcessingSnapshot and never invalidates.
//
// The lines that name user words are composed at debug level only and never
// reach error reporting or the journal.
//
// Main-thread-only (the shared instance); a snapshot instance belongs to the
// one caller that built it. normalizedTermSet and mergeProtectedTerms are pure
// and thread-safe.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/notifications/NotificationCenter.h"
#include "processing/PostProcessingDictionary.h"
#include "transcription/records/DictionaryProcessingSnapshot.h"

namespace zorel {

class DictionaryPostProcessor {
 public:
  using TermSet = std::unordered_set<std::string>;
  using Source = PostProcessingDictionary::Source;

  struct Correction {
    std::string entryId;
    Source entrySource = Source::manual;
    std::string original;     // the transcript text replaced, as it stood
    std::string replacement;  // what was written instead, after case matching
    bool operator==(const Correction&) const = default;
  };
  struct SkipRecord {
    std::string original;
    std::string replacement;
    std::string reason;
    bool operator==(const SkipRecord&) const = default;
  };
  struct Result {
    std::string text;
    std::vector<Correction> corrections;
    std::vector<SkipRecord> skipped;
  };

  static constexpr std::string_view kReasonBlocklisted = "pair blocklisted";
  static constexpr std::string_view kReasonNoEvidence = "high-frequency word; no context evidence available";
  static constexpr std::string_view kReasonNotOnScreen = "high-frequency word; replacement not on screen";

  // The shared instance over the live dictionary.
  static DictionaryPostProcessor& shared();
  // Points the shared instance at the live dictionary and its on/off setting
  // ("localDictionaryPostProcessingEnabled"), and drops its tables.
  static void configureShared(std::shared_ptr<PostProcessingDictionary> dictionary, std::function<bool()> isEnabled);

  // An instance over a live dictionary that observes `center` for changes.
  DictionaryPostProcessor(std::shared_ptr<PostProcessingDictionary> dictionary, std::function<bool()> isEnabled,
                          platform::NotificationCenter& center);
  // An instance over a fixed snapshot; observes nothing, ignores the setting.
  explicit DictionaryPostProcessor(DictionaryProcessingSnapshot snapshot);
  DictionaryPostProcessor(const DictionaryPostProcessor&) = delete;
  DictionaryPostProcessor& operator=(const DictionaryPostProcessor&) = delete;

  Result apply(std::string_view text, const std::optional<TermSet>& skipTerms, const std::optional<TermSet>& contextTerms,
               bool trustManualEntries, bool prefixEvidence, bool collectCorrections);
  // Every dictionary word, then every alias not made only of number words.
  std::vector<std::string> protectedTerms();
  static std::vector<std::string> mergeProtectedTerms(const std::vector<std::string>& words,
                                                      const std::vector<std::string>& aliases);
  static std::optional<TermSet> normalizedTermSet(const std::optional<std::vector<std::string>>& terms);
  void invalidateCache();

 private:
  struct Entry {
    std::string id;
    std::string word;
    Source source = Source::manual;
  };
  void loadDictionary();
  // key: the candidate lower-cased and composed.
  const Entry* lookupReplacement(const std::string& candidate, const std::string& key,
                                 const std::optional<TermSet>& contextTerms, bool trustManualEntries,
                                 bool prefixEvidence, std::vector<SkipRecord>& skipped);
  bool isBlocked(const std::string& lowerCandidate, const Entry& entry);

  std::shared_ptr<PostProcessingDictionary> dictionary_;
  std::function<bool()> isEnabled_;
  std::optional<DictionaryProcessingSnapshot> injectedSnapshot_;
  std::shared_ptr<DictionaryPostProcessor*> aliveFlag_;
  platform::NotificationCenter::Token notificationObserver_;

  std::optional<std::vector<Entry>> cachedDictionaryWords_;
  std::unordered_map<std::string, std::vector<std::string>> cachedOriginAliasesByEntryId_;
  std::unordered_map<std::string, const Entry*> exactMatchLookup_;
  std::unordered_map<std::string, const Entry*> originalWordLookup_;
  std::vector<std::string> originalWordOrder_;  // keys of originalWordLookup_ in insertion order
  std::unordered_map<std::string, const Entry*> phraseAliasLookup_;
  std::size_t longestPhraseAliasWordCount_ = 0;
  std::optional<std::vector<std::string>> cachedProtectedTerms_;  // derived from the tables above
};

}  // namespace zorel
