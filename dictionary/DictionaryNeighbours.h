// What the custom dictionary needs of the services that read it: vocabulary
// memory, the personal lexicon and dictionary sync. They depend on the
// dictionary, so the dictionary reaches them only through these interfaces,
// which they implement; the composition root connects them (see
// DictionaryServices). Until a service is connected its calls do nothing.
//
// Main-thread-only.
#pragma once

#include "platform/persistence/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zorel {

// Vocabulary memory, as far as the dictionary writes to it.
class VocabularyMemoryWriter {
 public:
  // The four count increments of one recording.
  struct Increments {
    std::int64_t count = 0;
    std::int64_t spokenCount = 0;
    std::int64_t acceptedCount = 0;
    std::int64_t editedAwayCount = 0;
  };
  // Raw value of the source the dictionary records under.
  static constexpr const char* kDictionaryLearnedSource = "dictionaryLearned";

  virtual ~VocabularyMemoryWriter() = default;
  // Deletes every remembered entry of these terms in every context and of
  // every source; terms its normaliser rejects are ignored. Failures stay inside.
  virtual void removeTerms(const std::vector<std::string>& terms) = 0;
  // Records the terms under the source (raw value) in each context (storage
  // keys, in order) with the increments and the current time.
  virtual void record(const std::vector<std::string>& terms, const std::string& sourceRawValue,
                      const std::vector<std::string>& contextStorageKeys, Increments increments) = 0;
};

// The personal lexicon of learned corrections, as far as the dictionary
// forgets words in it.
class PersonalLexicon {
 public:
  // The application context of a correction; each part optional.
  struct ContextKey {
    std::optional<std::string> applicationBundleId;
    std::optional<std::string> contentTypeRawValue;
    std::optional<std::string> windowTitleHash;

    // The three parts joined by "|", "-" for a missing or empty part. All
    // three missing is the all-applications context ("-|-|-").
    std::string storageKey() const;
    static std::string allApplicationsStorageKey() { return ContextKey{}.storageKey(); }
  };

  virtual ~PersonalLexicon() = default;
  // Removes the stored corrections whose corrected text matches the word
  // (trimmed, lower-cased), for the given original or, without one, any.
  virtual void forget(const std::optional<std::string>& original, const std::string& corrected) = 0;
};

// The tables whose rows a queued deletion names.
enum class DictionaryDeletionKind { dictionaryEntry, candidateCorrection, originAlias };

// Dictionary sync, as far as the stores ask it to push their changes.
class DictionarySyncRequests {
 public:
  virtual ~DictionarySyncRequests() = default;
  // Schedules a push after a short debounce when a user is signed in;
  // otherwise nothing. Returns at once.
  virtual void requestSync() = 0;
  // Queues the deletion of these rows for the backend (nothing for an empty
  // list). Callers queue before they delete the rows.
  virtual void recordDeletion(const std::vector<platform::Uuid>& ids, DictionaryDeletionKind kind) = 0;
};

}  // namespace zorel
