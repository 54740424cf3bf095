// The owner of every CandidateCorrection: corrections seen in the user's edits,
// counted until they have been seen often enough for their confidence, then
// promoted into the dictionary. Pairs the dictionary already covers, pairs the
// user rejected (the learning blocklist) and pairs the learnability rules
// refuse are never counted. Merges candidate rows pulled by dictionary sync.
//
//   auto outcome = CandidateStore::shared().addOccurrence("teh", "the", 0.9);
//   if (outcome.kind == CandidateStore::OutcomeKind::promoted) ...
//
// Counting: a hit less than 10 s after the last counted one changes nothing; a
// hit at most 7 days after it adds one; a later hit restarts the count at 1.
// Promotion needs 2 occurrences at confidence 0.8 and above, 3 at 0.65 and
// above, 5 below. Saves print one line on failure and keep their changes
// pending; the candidate store posts no notification.
//
// Main-thread-only; holds no lock.
#pragma once

#include "dictionary/CandidateCorrection.h"
#include "dictionary/DictionaryLearningBlocklist.h"
#include "dictionary/DictionaryNeighbours.h"
#include "dictionary/LearnabilityRules.h"
#include "dictionary/LearnedDataClearing.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/persistence/ModelContainer.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zorel {

class DictionaryStore;

class CandidateStore final : public CandidatesClearing {
 public:
  using CandidatePtr = std::shared_ptr<CandidateCorrection>;
  using IdMap = std::map<platform::Uuid, platform::Uuid>;

  enum class OutcomeKind { created, updated, notRecorded, promoted, coveredByDictionary };
  struct OccurrenceOutcome {
    OutcomeKind kind = OutcomeKind::notRecorded;
    std::int64_t occurrences = 0;  // created and updated only
    std::int64_t required = 0;     // created and updated only
    friend bool operator==(const OccurrenceOutcome&, const OccurrenceOutcome&) = default;
  };

  // One candidate row pulled from the account backend.
  struct RemoteSyncCandidate {
    platform::Uuid id;
    std::string originalWord;
    std::string correctedWord;
    std::int64_t occurrences = 1;
    platform::Date firstSeen;
    platform::Date lastSeen;
    double confidenceScore = 0;
    bool isDeleted = false;
  };

  using SaveChanges = std::function<void()>;

  struct Neighbours {
    std::function<platform::UserDefaults&()> defaults;  // the clean-up marker
    std::function<DictionaryLearningBlocklist&()> blocklist;
    std::function<DictionarySyncRequests*()> sync;
    std::function<const LearnabilityRules&()> rules;
    // The "adaptiveDictionaryEnabled" setting, read at every use.
    std::function<bool()> learningEnabled;
    std::function<platform::Date()> now = platform::currentDate;
    std::function<void(const std::string&)> printLine;
  };

  static constexpr const char* kMigrationCleanupKey = "candidateStore.metadata.migrated.v2.invalidCleanup";
  static constexpr double kOccurrenceWindowSeconds = 604800;  // 7 days
  static constexpr double kMinOccurrenceGapSeconds = 10;

  // Runs the one-time clean-up of invalid candidates.
  CandidateStore(platform::ModelContainer& container, DictionaryStore& dictionaryStore, Neighbours neighbours,
                 std::optional<SaveChanges> saveChanges = std::nullopt);

  // The process's store over the shared container and DictionaryStore::shared().
  static CandidateStore& shared();

  bool lastRemoteSyncSucceeded() const { return lastRemoteSyncSucceeded_; }
  platform::ModelContainer& container() { return container_; }

  OccurrenceOutcome addOccurrence(std::string_view original, std::string_view corrected, double confidence);
  // Most occurrences first, then the latest lastSeen.
  std::vector<CandidatePtr> allCandidates();
  // Deletes candidates whose corrected word the dictionary holds; returns how many.
  int reconcileWithDictionary();
  std::vector<CandidatePtr> candidatesSeenAfter(platform::Date date);
  void removeCandidate(const platform::Uuid& id, bool recordRemoteDeletion);
  int removeCandidatesForCorrectedWord(std::string_view word, bool recordRemoteDeletions);
  void clearAll(bool recordRemoteDeletions);
  void clearAllCandidates() override { clearAll(true); }

  // Merges pulled rows; returns former local id → the pulled row's id for
  // every candidate folded or renamed.
  IdMap applyRemoteCandidateSync(const std::vector<RemoteSyncCandidate>& rows,
                                 const std::set<platform::Uuid>& pendingDeletions);
  void mergeDuplicate(CandidateCorrection& folded, CandidateCorrection& keeper);

  static std::int64_t requiredOccurrences(double confidence);

 private:
  platform::ModelContext& context() { return container_.mainContext(); }
  std::vector<CandidatePtr> fetchAll();
  bool persist(std::string_view operation, bool requestSync);
  void removeInvalidStagedCandidates();
  CandidatePtr findCandidate(const std::string& original, const std::string& corrected);
  OccurrenceOutcome updateCandidate(const CandidatePtr& candidate, double confidence);
  OccurrenceOutcome promoteCandidate(const CandidatePtr& candidate);
  int removeCoveredCandidates(std::string_view word, bool save);
  void recordDeletion(const std::vector<platform::Uuid>& ids);
  void removeAll(const std::vector<CandidatePtr>& candidates, bool recordRemoteDeletions, std::string_view operation);

  platform::ModelContainer& container_;
  DictionaryStore& dictionaryStore_;
  Neighbours neighbours_;
  SaveChanges saveChanges_;
  bool lastRemoteSyncSucceeded_ = true;
};

}  // namespace zorel
