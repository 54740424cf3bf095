// The one owner of the user's dictionary words (DictionaryEntry) and their
// misheard forms (DictionaryOriginAlias): lookups, adding, editing and
// removing words, misheard forms, learning from corrections and undoing it,
// apply outcomes, clearing and pruning learned words, the one-time metadata
// migrations, merges of rows pulled by dictionary sync, and the frozen
// snapshot every reader outside the dictionary uses.
//
//   auto& store = DictionaryStore::shared();
//   store.addWord("Zorel", std::nullopt, DictionaryEntrySource::manual, 1, std::nullopt, true);
//   auto snapshot = store.promptSnapshot();
//
// Every change goes through save(): on success it empties the snapshot cache,
// posts "DictionaryDidChange" and, when asked, requests a dictionary sync; on
// failure it prints one line and keeps the changes pending for the next save.
// A failed fetch is never reported: lookups find nothing, lists are empty.
// An entry is learned when its source value is exactly "auto".
//
// The neighbours (vocabulary memory, personal lexicon, candidate store,
// dictionary sync, blocklist) are reached through providers called only when
// needed, so creating one store never creates another in a loop.
//
// Main-thread-only; holds no lock.
#pragma once

#include "dictionary/DictionaryEntry.h"
#include "dictionary/DictionaryLearningBlocklist.h"
#include "dictionary/DictionaryNeighbours.h"
#include "dictionary/DictionaryOriginAlias.h"
#include "dictionary/LearnabilityRules.h"
#include "dictionary/LearnedDataClearing.h"
#include "dictionary/LearnedWordReceipt.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/persistence/ModelContainer.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zorel {

class CandidateStore;

class DictionaryStore final : public LearnedWordsClearing {
 public:
  using EntryPtr = std::shared_ptr<DictionaryEntry>;
  using AliasPtr = std::shared_ptr<DictionaryOriginAlias>;
  using IdMap = std::map<platform::Uuid, platform::Uuid>;

  // The state of the dictionary for one correction just before a learned add.
  struct LearnBaseline {
    std::optional<platform::Uuid> entryId;  // the entry already holding the word
    bool aliasExisted = false;              // it already had the misheard form
    bool entryExisted() const { return entryId.has_value(); }
    friend bool operator==(const LearnBaseline&, const LearnBaseline&) = default;
  };

  // The frozen view readers outside the dictionary use: entries in snapshot
  // order (manual before learned, then the user's case-insensitive order, then
  // least recently updated first), one per lower-cased word; and, per entry id,
  // its distinct normalised misheard forms. The entries are the live objects.
  struct PromptDictionarySnapshot {
    std::vector<EntryPtr> entries;
    std::unordered_map<platform::Uuid, std::vector<std::string>> originAliasesByEntryId;
  };

  // One dictionary word pulled from the account backend.
  struct RemoteSyncEntry {
    platform::Uuid id;
    std::string word;
    std::optional<std::string> originalWord;
    std::optional<std::string> category;
    DictionaryEntrySource source = DictionaryEntrySource::manual;
    std::int64_t confidence = 1;
    platform::Date createdAt;
    platform::Date updatedAt;
    bool isDeleted = false;
  };

  // One misheard form pulled from the account backend.
  struct RemoteSyncAlias {
    platform::Uuid id;
    platform::Uuid dictionaryEntryId;
    std::string originalWord;
    platform::Date createdAt;
    platform::Date updatedAt;
    bool isDeleted = false;
  };

  struct RemoteMergeResult {
    IdMap entryIdMap;  // old local id → the pulled row's id
    IdMap aliasIdMap;  // alias id before a move → after it
  };

  struct AddWordsResult {
    int added = 0;
    int skipped = 0;
  };

  using SaveChanges = std::function<void()>;  // throws on failure
  using Clock = std::function<platform::Date()>;

  // Who the store calls. Providers are called when needed, on the main thread.
  struct Neighbours {
    std::function<platform::UserDefaults&()> defaults;  // migration markers
    std::function<DictionaryLearningBlocklist&()> blocklist;
    std::function<VocabularyMemoryWriter*()> vocabularyMemory;
    std::function<PersonalLexicon*()> personalLexicon;
    std::function<CandidateStore*()> candidateStore;
    std::function<DictionarySyncRequests*()> sync;
    std::function<const LearnabilityRules&()> rules;
    Clock now = platform::currentDate;
    // Posts "DictionaryDidChange"; by default on the process's notification centre.
    std::function<void()> postDidChange;
    // One line to standard output (the failed-save line).
    std::function<void(const std::string&)> printLine;
  };

  // saveChanges: none saves the container's main context.
  DictionaryStore(platform::ModelContainer& container, Neighbours neighbours,
                  std::optional<SaveChanges> saveChanges = std::nullopt);

  // The process's store over the shared container. Published before its
  // migrations run, so a neighbour the migrations create may reach it.
  static DictionaryStore& shared();

  // --- Fields read by other services
  bool lastRemoteSyncSucceeded() const { return lastRemoteSyncSucceeded_; }
  std::optional<platform::Uuid> lastAddedEntryId() const { return lastAddedEntryId_; }
  int addsSincePruneCheck() const { return addsSincePruneCheck_; }
  platform::ModelContainer& container() { return container_; }

  // Marker keys of the metadata migrations.
  static constexpr const char* kMigrationV2Key = "dictionaryStore.metadata.migrated.v2";
  static constexpr const char* kMigrationV3Key = "dictionaryStore.metadata.migrated.v3.originalWord";
  static constexpr const char* kMigrationV4Key = "dictionaryStore.metadata.migrated.v4.originAliases";
  static constexpr const char* kMigrationV5Key = "dictionaryStore.metadata.migrated.v5.invalidAutoCleanup";
  static constexpr int kLearnedPruneThreshold = 2000;
  static constexpr int kLearnedPruneTarget = 1500;
  static constexpr int kPruneCheckInterval = 25;

  // --- Words
  std::vector<EntryPtr> allEntries();
  std::vector<EntryPtr> allEntriesUnsorted();
  EntryPtr existingEntry(std::string_view word, std::optional<DictionaryEntrySource> source = std::nullopt);
  std::optional<platform::Uuid> addWord(std::string_view word, std::optional<std::string> category,
                                        DictionaryEntrySource source, std::int64_t confidence,
                                        std::optional<std::string> misheardForm, bool requestSync);
  AddWordsResult addWords(const std::vector<std::string>& words);
  void updateWord(const platform::Uuid& id, std::string_view word, std::optional<std::string> category);
  void removeWord(const platform::Uuid& id, bool blockIfLearned, DictionaryLearningBlocklist::Reason reason,
                  bool recordRemoteDeletion);
  std::vector<EntryPtr> entriesUpdatedAfter(platform::Date date);
  std::vector<AliasPtr> aliasesUpdatedAfter(platform::Date date);
  // The save step: operation names the change in the failure line.
  bool save(std::string_view operation, bool requestSync);

  // --- Misheard forms
  bool addOriginAlias(DictionaryEntry& entry, const std::optional<std::string>& misheardForm, bool touchUpdatedAt,
                      bool saveImmediately);
  struct AttachResult {
    platform::Uuid entryId;
    bool aliasAdded = false;
  };
  std::optional<AttachResult> attachOriginAlias(std::string_view word, std::string_view misheardForm);
  bool hasOriginAlias(const platform::Uuid& entryId, std::string_view misheardForm);
  void removeOriginAlias(const platform::Uuid& entryId, std::string_view misheardForm);
  // SHA-256 of "<ENTRY-ID>:<form>", first 16 bytes read as a UUID: the same
  // entry and form give the same alias id on every device.
  static platform::Uuid deriveAliasID(const platform::Uuid& entryId, std::string_view normalizedForm);
  // Trimmed, single spaces, lower-cased; empty means no form.
  static std::string normalizedMisheardForm(std::string_view text);

  // --- Learning and apply outcomes
  LearnBaseline captureLearnBaseline(std::string_view correctedWord, std::string_view misheardForm);
  void undoLearnedWord(const LearnedWordReceipt& receipt, DictionaryLearningBlocklist::Reason reason,
                       const std::optional<PersonalLexicon::ContextKey>& context, double blockSeconds);
  void recordApplyOutcome(const platform::Uuid& entryId, bool kept, const std::optional<std::string>& misheardForm);

  // --- Clearing and pruning learned words
  void clearLearnedWords() override;
  void pruneLearnedWords();
  std::int64_t learnedEntryCount();
  std::vector<EntryPtr> learnedEntriesForPruning();
  std::vector<platform::Uuid> deleteAliasesOfEntry(const platform::Uuid& entryId);

  // --- Migrations (run once by shared())
  void runMetadataMigrations();

  // --- Merges of pulled rows (dictionary sync)
  RemoteMergeResult applyRemoteDictionarySync(const std::vector<RemoteSyncEntry>& rows,
                                              const std::set<platform::Uuid>& pendingEntryDeletions);
  void applyRemoteAliasSync(const std::vector<RemoteSyncAlias>& rows,
                            const std::set<platform::Uuid>& pendingAliasDeletions,
                            const std::set<platform::Uuid>& pendingEntryDeletions);
  void mergeDuplicate(DictionaryEntry& duplicate, DictionaryEntry& target);
  IdMap moveAliases(const platform::Uuid& from, const platform::Uuid& to);

  // --- The snapshot
  // Shared until the next successful save; the same object between two saves.
  std::shared_ptr<const PromptDictionarySnapshot> promptSnapshot();

 private:
  platform::ModelContext& context() { return container_.mainContext(); }
  template <typename T>
  std::vector<std::shared_ptr<T>> fetchOrEmpty(const platform::Predicate& predicate = platform::Predicate::all());
  EntryPtr entryWithID(const platform::Uuid& id);
  std::vector<AliasPtr> aliasesOf(const platform::Uuid& entryId);
  void forgetWords(const std::vector<std::string>& words);
  void forgetWordsNotInDictionary(const std::vector<std::string>& words);
  bool removeAliasesOfEntry(const platform::Uuid& entryId, bool recordRemoteDeletion);
  bool fetchAliasesAndEntries(std::vector<AliasPtr>& aliases, std::vector<EntryPtr>& entries);
  bool removeOrphanAliases();
  bool removeInvalidAliases();
  void recordEditedAway(const std::string& word, const std::vector<std::string>& contextKeys);
  void recordDeletion(const std::vector<platform::Uuid>& ids, DictionaryDeletionKind kind);
  void markMigrated(const char* key);
  std::vector<EntryPtr> sortedForDisplay(std::vector<EntryPtr> entries);
  bool migrated(const char* key);

  platform::ModelContainer& container_;
  Neighbours neighbours_;
  SaveChanges saveChanges_;
  bool lastRemoteSyncSucceeded_ = true;
  int addsSincePruneCheck_ = 0;
  std::shared_ptr<const PromptDictionarySnapshot> cachedPromptSnapshot_;
  // Kept only to spare the next rebuild from making every object again.
  std::shared_ptr<const PromptDictionarySnapshot> retainedSnapshot_;
  std::vector<AliasPtr> retainedAliases_;
  std::optional<platform::Uuid> lastAddedEntryId_;
  std::unordered_map<std::string, std::string> sortKeys_;  // word → collation key
};

}  // namespace zorel
