// Remembers the corrections the user makes to dictated text ("kubernetes"
// typed over a misheard "cooper netties"), separately for each application
// context, and hands the ones that fit a new transcript to the AI prompt.
// The whole state is one map from context keys to at most 250 corrections
// (at most 400 contexts), written after every change as one JSON document to
// the user defaults under "personalLexicon.v1".
//
//   auto& lexicon = PersonalLexiconEngine::shared();
//   lexicon.record({"cooper netties", "kubernetes", 0.7, ConfidenceLevel::medium, key, {}, now});
//   auto pairs = lexicon.promptCorrections(transcript, key, 24);
//
// Window titles are stored only as a 12-digit SHA-256 prefix, never in the
// clear. A stored document that cannot be decoded is left untouched until the
// next save replaces it.
//
// Main-thread-only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/defaults/DefaultsValue.h"
#include "processing/PersonalLexiconClearing.h"
#include "processing/PhoneticMatcher.h"
#include "transcription/records/TranscriptionContext.h"

namespace zorel {
namespace platform {
class UserDefaults;
}

class PersonalLexiconEngine final : public PersonalLexiconClearing {
 public:
  static constexpr std::string_view kStorageKey = "personalLexicon.v1";
  static constexpr std::size_t kMaxCorrectionsPerContext = 250;
  static constexpr std::size_t kMaxContexts = 400;
  // The storage key of the global context (and of an absent context).
  static constexpr std::string_view kGlobalStorageKey = "-|-|-";

  struct ContextKey {
    std::optional<std::string> applicationBundleId;
    std::optional<std::string> contentTypeRawValue;
    std::optional<std::string> windowTitleHash;
    // bundle|contentType|windowHash, "-" for an absent or empty part.
    std::string storageKey() const;
    bool operator==(const ContextKey&) const = default;
  };

  enum class EvidenceFlag : std::int64_t {
    correctedMatchesScreenVocabulary = 1,
    correctedMatchesAcceptedScreenProfile = 2,
  };

  struct CorrectionSignal {
    std::string original;
    std::string corrected;
    double similarityScore = 0;  // clamped to 0...1 on use
    PhoneticMatcher::ConfidenceLevel confidence = PhoneticMatcher::ConfidenceLevel::low;
    std::optional<ContextKey> contextKey;
    std::set<EvidenceFlag> evidence;
    platform::DefaultsDate timestamp;
  };

  struct PromptCorrection {
    std::string original;
    std::string corrected;
    bool operator==(const PromptCorrection&) const = default;
  };

  // Asks the dictionary sync to push local changes; safe to call after every
  // save, any number of times.
  class SyncRequester {
   public:
    virtual ~SyncRequester() = default;
    virtual void requestSync() = 0;
  };

  using Clock = std::function<platform::DefaultsDate()>;

  // Loads the stored document. sync may be null (nothing is pushed).
  PersonalLexiconEngine(platform::UserDefaults& defaults, std::shared_ptr<SyncRequester> sync, Clock now);
  // The engine over the standard user defaults, created on first use.
  static PersonalLexiconEngine& shared();
  // The dictionary sync the shared engine asks to push after each save.
  void setSyncRequester(std::shared_ptr<SyncRequester> sync) { sync_ = std::move(sync); }

  void record(const CorrectionSignal& signal);
  // Removes the learned corrections to `corrected` (and from `original` when
  // it is given and valid) in every context.
  void forget(const std::optional<std::string>& original, std::string_view corrected);
  // The learned corrections that fit the text, best first, at most `limit`.
  std::vector<PromptCorrection> promptCorrections(std::string_view text, const std::optional<ContextKey>& contextKey,
                                                  std::int64_t limit) const;
  // Empties the cache and removes the stored document; asks for no sync.
  void clearAll() override;

  // The context key of a dictation; none for an absent context.
  static std::optional<ContextKey> contextKey(const std::optional<TranscriptionContext>& context);
  // First 12 lower-case hex digits of the SHA-256 of the trimmed title.
  static std::optional<std::string> hashWindowTitle(std::string_view title);

  platform::UserDefaults& defaults() { return defaults_; }

  // The stored corrections of one context, in list order (for inspection).
  struct StoredCorrection {
    std::string original;
    std::string corrected;
    std::int64_t occurrences = 1;
    platform::DefaultsDate lastSeen;
    double averageSimilarity = 0;
    std::int64_t evidenceMask = 0;
  };
  const std::map<std::string, std::vector<StoredCorrection>>& contexts() const { return cache_; }

 private:
  void load();
  void save(bool notify);
  bool pruneContexts();

  platform::UserDefaults& defaults_;
  std::shared_ptr<SyncRequester> sync_;
  Clock now_;
  std::map<std::string, std::vector<StoredCorrection>> cache_;
};

}  // namespace zorel
