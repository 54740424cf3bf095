#include "dictionary/DictionaryStore.h"

#include "dictionary/CandidateStore.h"
#include "dictionary/DictionaryServices.h"
#include "dictionary/internal/DictionaryText.h"
#include "dictionary/internal/StoreSupport.h"
#include "platform/defaults/JsonFileUserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/persistence/HistoryModelContainer.h"

#include <openssl/sha.h>

#include <algorithm>
#include <unordered_set>

namespace zorel {

using platform::Date;
using platform::Predicate;
using platform::toValue;
using platform::Uuid;
namespace text = dictionary_text;

namespace {

constexpr double kThirtyDays = 2592000.0;

}  // namespace

DictionaryStore::DictionaryStore(platform::ModelContainer& container, Neighbours neighbours,
                                 std::optional<SaveChanges> saveChanges)
    : container_(container), neighbours_(std::move(neighbours)) {
  saveChanges_ = saveChanges ? std::move(*saveChanges) : SaveChanges([this] { context().save(); });
  if (!neighbours_.now) neighbours_.now = platform::currentDate;
  if (!neighbours_.rules) neighbours_.rules = []() -> const LearnabilityRules& { return TokenShapeRules::instance(); };
  if (!neighbours_.printLine) neighbours_.printLine = dictionary_store::printToStandardOutput;
  if (!neighbours_.postDidChange) {
    neighbours_.postDidChange = [] {
      platform::NotificationCenter::defaultCenter().post(
          std::string(platform::notification_names::kDictionaryDidChange));
    };
  }
}

DictionaryStore& DictionaryStore::shared() {
  // Not a function-local static initialised by the constructor call: the
  // migrations below may reach this function again (forgetting a word reaches
  // the candidate store, which holds this store). The instance is published
  // first, then migrated; it lives for the whole process.
  static DictionaryStore* instance = nullptr;
  if (!instance) {
    Neighbours n;
    n.defaults = []() -> platform::UserDefaults& { return platform::JsonFileUserDefaults::standard(); };
    n.blocklist = []() -> DictionaryLearningBlocklist& { return DictionaryLearningBlocklist::shared(); };
    n.vocabularyMemory = [] { return DictionaryServices::vocabularyMemory(); };
    n.personalLexicon = [] { return DictionaryServices::personalLexicon(); };
    n.candidateStore = [] { return &CandidateStore::shared(); };
    n.sync = [] { return DictionaryServices::sync(); };
    n.rules = []() -> const LearnabilityRules& { return DictionaryServices::rules(); };
    instance = new DictionaryStore(platform::HistoryModelContainer::shared(), std::move(n));
    instance->runMetadataMigrations();
  }
  return *instance;
}

template <typename T>
std::vector<std::shared_ptr<T>> DictionaryStore::fetchOrEmpty(const Predicate& predicate) {
  return dictionary_store::fetchOrEmpty<T>(context(), predicate);
}

// --- Save step

bool DictionaryStore::save(std::string_view operation, bool requestSync) {
  if (!dictionary_store::runSave(saveChanges_, "DictionaryStore", operation, neighbours_.printLine)) return false;
  // The old snapshot's objects stay alive until the next one is built, so the
  // rebuild finds them in the context instead of making them anew.
  retainedSnapshot_ = std::move(cachedPromptSnapshot_);
  cachedPromptSnapshot_.reset();
  neighbours_.postDidChange();
  if (requestSync) {
    if (auto* sync = neighbours_.sync ? neighbours_.sync() : nullptr) sync->requestSync();
  }
  return true;
}

// --- Lookups

std::vector<DictionaryStore::EntryPtr> DictionaryStore::allEntriesUnsorted() {
  return fetchOrEmpty<DictionaryEntry>();
}

// The order of allEntries and the snapshot: manual before learned, then the
// user's case-insensitive order of the words, then least recently updated.
std::vector<DictionaryStore::EntryPtr> DictionaryStore::sortedForDisplay(std::vector<EntryPtr> entries) {
  struct Keyed {
    bool learned;
    const std::string* key;
    Date updatedAt;
    EntryPtr entry;
  };
  // Collation keys are dear and words rarely change: keep them by word, and
  // start afresh when old words outnumber the dictionary.
  if (sortKeys_.size() > 2 * entries.size() + 1000) sortKeys_.clear();
  std::vector<Keyed> keyed;
  keyed.reserve(entries.size());
  for (auto& e : entries) {
    auto word = e->word();
    auto it = sortKeys_.find(word);
    if (it == sortKeys_.end()) {
      auto key = text::caseInsensitiveSortKey(word);
      it = sortKeys_.emplace(std::move(word), std::move(key)).first;
    }
    keyed.push_back({e->isLearned(), &it->second, e->updatedAt(), std::move(e)});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.learned != b.learned) return !a.learned;
    if (*a.key != *b.key) return *a.key < *b.key;
    return a.updatedAt < b.updatedAt;
  });
  std::vector<EntryPtr> out;
  out.reserve(keyed.size());
  for (auto& k : keyed) out.push_back(std::move(k.entry));
  return out;
}

std::vector<DictionaryStore::EntryPtr> DictionaryStore::allEntries() { return sortedForDisplay(allEntriesUnsorted()); }

DictionaryStore::EntryPtr DictionaryStore::existingEntry(std::string_view word,
                                                         std::optional<DictionaryEntrySource> source) {
  const auto t = text::trimmed(word);
  if (t.empty()) return nullptr;
  auto sourceFilter = source ? Predicate::equal(DictionaryEntry::kSourceRawValue, toValue(std::string(rawValue(*source))))
                             : Predicate::all();
  auto exact = fetchOrEmpty<DictionaryEntry>(Predicate::equal(DictionaryEntry::kWord, toValue(t)) && sourceFilter);
  if (!exact.empty()) return exact.front();
  const auto lower = text::lowercased(t);
  for (auto& e : fetchOrEmpty<DictionaryEntry>(sourceFilter)) {
    if (text::lowercased(e->word()) == lower) return e;
  }
  return nullptr;
}

DictionaryStore::EntryPtr DictionaryStore::entryWithID(const Uuid& id) {
  auto found = fetchOrEmpty<DictionaryEntry>(Predicate::equal(DictionaryEntry::kId, toValue(id)));
  return found.empty() ? nullptr : found.front();
}

std::vector<DictionaryStore::AliasPtr> DictionaryStore::aliasesOf(const Uuid& entryId) {
  return fetchOrEmpty<DictionaryOriginAlias>(
      Predicate::equal(DictionaryOriginAlias::kDictionaryEntryId, toValue(entryId)));
}

std::vector<DictionaryStore::EntryPtr> DictionaryStore::entriesUpdatedAfter(Date date) {
  return fetchOrEmpty<DictionaryEntry>(Predicate::greater(DictionaryEntry::kUpdatedAt, toValue(date)));
}

std::vector<DictionaryStore::AliasPtr> DictionaryStore::aliasesUpdatedAfter(Date date) {
  return fetchOrEmpty<DictionaryOriginAlias>(Predicate::greater(DictionaryOriginAlias::kUpdatedAt, toValue(date)));
}

// --- Words

std::optional<Uuid> DictionaryStore::addWord(std::string_view word, std::optional<std::string> category,
                                             DictionaryEntrySource source, std::int64_t confidence,
                                             std::optional<std::string> misheardForm, bool requestSync) {
  const auto t = text::trimmed(word);
  if (t.empty()) return std::nullopt;
  const bool learned = source == DictionaryEntrySource::auto_;
  if (learned) {
    auto eligible = neighbours_.rules().verdictIsEligible(misheardForm.value_or(""), t);
    if (!eligible || !*eligible) return std::nullopt;
  } else {
    neighbours_.blocklist().unblockCorrected(t);
  }

  if (auto manual = existingEntry(t, DictionaryEntrySource::manual)) {
    if (!learned) {
      manual->setCategory(std::move(category));
      manual->setUpdatedAt(neighbours_.now());
      addOriginAlias(*manual, misheardForm, false, false);
    } else if (!addOriginAlias(*manual, misheardForm, true, false)) {
      lastAddedEntryId_ = manual->id();  // nothing changed: no save
      return manual->id();
    }
    if (!save("refreshing manual dictionary word", requestSync)) return std::nullopt;
    lastAddedEntryId_ = manual->id();
    return manual->id();
  }

  if (auto existing = existingEntry(t, DictionaryEntrySource::auto_)) {
    if (!learned) {
      existing->setSourceRawValue(std::string(rawValue(DictionaryEntrySource::manual)));
      existing->setCategory(std::move(category));
    } else {
      existing->setConfidence(std::max<std::int64_t>(1, existing->confidence() + confidence));
    }
    addOriginAlias(*existing, misheardForm, false, false);
    existing->setUpdatedAt(neighbours_.now());
    if (!save("updating existing dictionary word", requestSync)) return std::nullopt;
    lastAddedEntryId_ = existing->id();
    return existing->id();
  }

  const auto id = Uuid::random();
  const auto now = neighbours_.now();
  auto entry = std::make_shared<DictionaryEntry>();
  entry->setId(id);
  entry->setWord(t);
  entry->setCreatedAt(now);
  entry->setUpdatedAt(now);
  entry->setCategory(std::move(category));
  entry->setSourceRawValue(std::string(rawValue(source)));
  entry->setConfidence(std::max<std::int64_t>(1, confidence));
  entry->setOriginalWord(misheardForm);
  entry->setApplySuccessCount(0);
  entry->setApplyFailureCount(0);
  context().insert(entry);
  addOriginAlias(*entry, misheardForm, false, false);
  if (!save("adding dictionary word", requestSync)) return std::nullopt;
  lastAddedEntryId_ = id;
  if (learned && ++addsSincePruneCheck_ >= kPruneCheckInterval) {
    addsSincePruneCheck_ = 0;
    pruneLearnedWords();
  }
  return id;
}

DictionaryStore::AddWordsResult DictionaryStore::addWords(const std::vector<std::string>& words) {
  AddWordsResult result;
  for (const auto& w : words) {
    if (text::trimmed(w).empty()) continue;
    if (existingEntry(w, DictionaryEntrySource::manual)) {
      ++result.skipped;
    } else if (addWord(w, std::nullopt, DictionaryEntrySource::manual, 1, std::nullopt, true)) {
      ++result.added;
    }
  }
  return result;
}

void DictionaryStore::updateWord(const Uuid& id, std::string_view word, std::optional<std::string> category) {
  const auto t = text::trimmed(word);
  if (t.empty()) return;
  auto entry = entryWithID(id);
  if (!entry) return;
  const auto oldWord = entry->word();
  entry->setWord(t);
  entry->setCategory(std::move(category));
  entry->setUpdatedAt(neighbours_.now());
  if (!save("updating dictionary word", true)) return;
  if (!text::equalIgnoringCase(oldWord, t)) forgetWordsNotInDictionary({oldWord});
}

void DictionaryStore::removeWord(const Uuid& id, bool blockIfLearned, DictionaryLearningBlocklist::Reason reason,
                                 bool recordRemoteDeletion) {
  auto entry = entryWithID(id);
  if (!entry) return;
  forgetWords({entry->word()});
  if (blockIfLearned && entry->isLearned()) {
    const auto original = entry->originalWord();
    neighbours_.blocklist().block(original ? std::optional<std::string_view>(*original) : std::nullopt,
                                  entry->word(), reason, kThirtyDays);
    recordEditedAway(entry->word(), {PersonalLexicon::ContextKey::allApplicationsStorageKey()});
  }
  if (recordRemoteDeletion) recordDeletion({entry->id()}, DictionaryDeletionKind::dictionaryEntry);
  removeAliasesOfEntry(entry->id(), recordRemoteDeletion);
  context().remove(entry);
  save("removing dictionary word", true);
}

bool DictionaryStore::removeAliasesOfEntry(const Uuid& entryId, bool recordRemoteDeletion) {
  std::vector<AliasPtr> aliases;
  try {
    aliases = context().fetch<DictionaryOriginAlias>(
        Predicate::equal(DictionaryOriginAlias::kDictionaryEntryId, toValue(entryId)));
  } catch (const std::exception&) {
    return false;
  }
  for (auto& alias : aliases) {
    if (recordRemoteDeletion) recordDeletion({alias->id()}, DictionaryDeletionKind::originAlias);
    context().remove(alias);
  }
  return !aliases.empty();
}

void DictionaryStore::forgetWords(const std::vector<std::string>& words) {
  std::vector<std::string> kept;
  for (const auto& w : words) {
    auto t = text::trimmed(w);
    if (!t.empty()) kept.push_back(std::move(t));
  }
  if (kept.empty()) return;
  if (auto* memory = neighbours_.vocabularyMemory ? neighbours_.vocabularyMemory() : nullptr) {
    memory->removeTerms(kept);
  }
  std::unordered_set<std::string> handled;
  for (const auto& w : kept) {
    if (!handled.insert(text::lowercased(w)).second) continue;
    if (auto* lexicon = neighbours_.personalLexicon ? neighbours_.personalLexicon() : nullptr) {
      lexicon->forget(std::nullopt, w);
    }
    if (auto* candidates = neighbours_.candidateStore ? neighbours_.candidateStore() : nullptr) {
      candidates->removeCandidatesForCorrectedWord(w, true);
    }
  }
}

void DictionaryStore::forgetWordsNotInDictionary(const std::vector<std::string>& words) {
  std::unordered_set<std::string> held;
  for (auto& e : allEntriesUnsorted()) held.insert(text::lowercased(e->word()));
  std::vector<std::string> gone;
  for (const auto& w : words) {
    if (!held.count(text::lowercased(w))) gone.push_back(w);
  }
  forgetWords(gone);
}

void DictionaryStore::recordEditedAway(const std::string& word, const std::vector<std::string>& contextKeys) {
  if (auto* memory = neighbours_.vocabularyMemory ? neighbours_.vocabularyMemory() : nullptr) {
    memory->record({word}, VocabularyMemoryWriter::kDictionaryLearnedSource, contextKeys,
                   VocabularyMemoryWriter::Increments{0, 0, 0, 1});
  }
}

void DictionaryStore::recordDeletion(const std::vector<Uuid>& ids, DictionaryDeletionKind kind) {
  if (ids.empty()) return;
  if (auto* sync = neighbours_.sync ? neighbours_.sync() : nullptr) sync->recordDeletion(ids, kind);
}

// --- Misheard forms

std::string DictionaryStore::normalizedMisheardForm(std::string_view s) { return text::normalizedForm(s); }

Uuid DictionaryStore::deriveAliasID(const Uuid& entryId, std::string_view normalizedForm) {
  const std::string input = entryId.toString() + ":" + text::lowercased(normalizedForm);
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(input.data()), input.size(), digest);
  Uuid::Bytes bytes{};
  std::copy(digest, digest + bytes.size(), bytes.begin());
  return Uuid(bytes);  // no version or variant bits: the digest as it is
}

bool DictionaryStore::addOriginAlias(DictionaryEntry& entry, const std::optional<std::string>& misheardForm,
                                     bool touchUpdatedAt, bool saveImmediately) {
  if (!misheardForm) return false;
  const auto form = normalizedMisheardForm(*misheardForm);
  if (form.empty()) return false;
  if (form == text::lowercased(entry.word())) return false;  // a word is never its own alias
  auto invalid = neighbours_.rules().profileIsObjectivelyInvalid(form);
  if (!invalid || *invalid) return false;
  for (auto& alias : aliasesOf(entry.id())) {
    if (normalizedMisheardForm(alias->originalWord()) == form) return false;
  }
  const auto now = neighbours_.now();
  auto alias = std::make_shared<DictionaryOriginAlias>();
  alias->setId(deriveAliasID(entry.id(), form));
  alias->setDictionaryEntryId(entry.id());
  alias->setOriginalWord(form);
  alias->setCreatedAt(now);
  alias->setUpdatedAt(now);
  context().insert(alias);
  entry.setOriginalWord(form);
  if (touchUpdatedAt) entry.setUpdatedAt(now);
  if (saveImmediately) save("adding dictionary origin alias", true);
  return true;
}

std::optional<DictionaryStore::AttachResult> DictionaryStore::attachOriginAlias(std::string_view word,
                                                                                std::string_view misheardForm) {
  auto entry = existingEntry(word);
  if (!entry) return std::nullopt;
  const bool added = addOriginAlias(*entry, std::string(misheardForm), true, true);
  return AttachResult{entry->id(), added};
}

bool DictionaryStore::hasOriginAlias(const Uuid& entryId, std::string_view misheardForm) {
  const auto form = normalizedMisheardForm(misheardForm);
  if (form.empty()) return false;
  for (auto& alias : aliasesOf(entryId)) {
    if (normalizedMisheardForm(alias->originalWord()) == form) return true;
  }
  return false;
}

void DictionaryStore::removeOriginAlias(const Uuid& entryId, std::string_view misheardForm) {
  const auto form = normalizedMisheardForm(misheardForm);
  if (form.empty()) return;
  std::vector<AliasPtr> matching, others;
  for (auto& alias : aliasesOf(entryId)) {
    (normalizedMisheardForm(alias->originalWord()) == form ? matching : others).push_back(alias);
  }
  if (matching.empty()) return;
  for (auto& alias : matching) {
    recordDeletion({alias->id()}, DictionaryDeletionKind::originAlias);
    context().remove(alias);
  }
  auto entry = entryWithID(entryId);
  if (entry && entry->originalWord() && normalizedMisheardForm(*entry->originalWord()) == form) {
    AliasPtr newest;
    for (auto& alias : others) {
      if (!newest || alias->createdAt() > newest->createdAt()) newest = alias;
    }
    entry->setOriginalWord(newest ? std::optional<std::string>(newest->originalWord()) : std::nullopt);
    entry->setUpdatedAt(neighbours_.now());
  }
  save("removing dictionary origin alias", true);
}

// --- Learning and apply outcomes

DictionaryStore::LearnBaseline DictionaryStore::captureLearnBaseline(std::string_view correctedWord,
                                                                     std::string_view misheardForm) {
  auto entry = existingEntry(correctedWord);
  if (!entry) return {};
  return {entry->id(), hasOriginAlias(entry->id(), misheardForm)};
}

void DictionaryStore::undoLearnedWord(const LearnedWordReceipt& receipt, DictionaryLearningBlocklist::Reason reason,
                                      const std::optional<PersonalLexicon::ContextKey>& context,
                                      double blockSeconds) {
  auto entry = entryWithID(receipt.entryId);
  if (!entry) entry = existingEntry(receipt.word);
  if (entry && !text::equalIgnoringCase(entry->word(), receipt.word)) entry = nullptr;

  if (receipt.createdEntry && entry) {
    if (entry->isLearned()) {
      removeWord(entry->id(), false, reason, true);
      const auto everywhere = PersonalLexicon::ContextKey::allApplicationsStorageKey();
      std::vector<std::string> keys;
      if (context && context->storageKey() != everywhere) keys.push_back(context->storageKey());
      keys.push_back(everywhere);
      recordEditedAway(receipt.word, keys);
    } else {
      removeOriginAlias(entry->id(), receipt.originalWord);  // promoted meanwhile: the entry stays
    }
  } else if (!receipt.createdEntry && receipt.addedAlias && entry) {
    removeOriginAlias(entry->id(), receipt.originalWord);
  }
  neighbours_.blocklist().block(receipt.originalWord, receipt.word, reason, blockSeconds);
}

void DictionaryStore::recordApplyOutcome(const Uuid& entryId, bool kept,
                                         const std::optional<std::string>& misheardForm) {
  auto entry = entryWithID(entryId);
  if (!entry) return;
  if (kept) {
    entry->setApplySuccessCount(entry->applySuccessCount() + 1);
    save("recording dictionary apply success", false);
    return;
  }
  entry->setApplyFailureCount(entry->applyFailureCount() + 1);
  if (entry->isLearned() && entry->applyFailureCount() >= entry->applySuccessCount() + 2) {
    using Reason = DictionaryLearningBlocklist::Reason;
    if (misheardForm && !misheardForm->empty()) {
      neighbours_.blocklist().block(*misheardForm, entry->word(), Reason::editedAwayInField, kThirtyDays);
    }
    removeWord(entry->id(), true, Reason::editedAwayInField, true);
    return;
  }
  save("recording dictionary apply failure", false);
}

// --- Clearing and pruning learned words

void DictionaryStore::clearLearnedWords() {
  std::vector<EntryPtr> learned;
  try {
    learned = context().fetch<DictionaryEntry>(Predicate::equal(DictionaryEntry::kSourceRawValue, toValue("auto")));
  } catch (const std::exception&) {
    return;
  }
  if (learned.empty()) return;
  std::vector<std::string> words;
  std::vector<Uuid> entryIds, aliasIds;
  for (auto& e : learned) words.push_back(e->word());
  for (auto& e : learned) {
    entryIds.push_back(e->id());
    for (auto& id : deleteAliasesOfEntry(e->id())) aliasIds.push_back(id);
    context().remove(e);
  }
  recordDeletion(entryIds, DictionaryDeletionKind::dictionaryEntry);
  recordDeletion(aliasIds, DictionaryDeletionKind::originAlias);
  save("clearing learned dictionary words", true);
  forgetWords(words);
  addsSincePruneCheck_ = 0;
}

std::int64_t DictionaryStore::learnedEntryCount() {
  try {
    return context().fetchCount<DictionaryEntry>(Predicate::equal(DictionaryEntry::kSourceRawValue, toValue("auto")));
  } catch (const std::exception&) {
    return 0;
  }
}

std::vector<DictionaryStore::EntryPtr> DictionaryStore::learnedEntriesForPruning() {
  auto learned = fetchOrEmpty<DictionaryEntry>(Predicate::equal(DictionaryEntry::kSourceRawValue, toValue("auto")));
  std::stable_sort(learned.begin(), learned.end(), [](const EntryPtr& a, const EntryPtr& b) {
    if (a->confidence() != b->confidence()) return a->confidence() > b->confidence();
    return a->updatedAt() > b->updatedAt();
  });
  return learned;
}

std::vector<Uuid> DictionaryStore::deleteAliasesOfEntry(const Uuid& entryId) {
  std::vector<Uuid> ids;
  for (auto& alias : aliasesOf(entryId)) {
    ids.push_back(alias->id());
    context().remove(alias);
  }
  return ids;
}

void DictionaryStore::pruneLearnedWords() {
  const auto count = learnedEntryCount();
  if (count <= kLearnedPruneThreshold) return;
  const auto excess = static_cast<std::size_t>(count - kLearnedPruneTarget);
  auto ordered = learnedEntriesForPruning();
  const std::size_t first = ordered.size() > excess ? ordered.size() - excess : 0;
  std::vector<std::string> words;
  for (std::size_t i = ordered.size(); i > first; --i) {
    auto& entry = ordered[i - 1];
    words.push_back(entry->word());
    deleteAliasesOfEntry(entry->id());
    context().remove(entry);
  }
  save("pruning learned dictionary words", true);
  forgetWords(words);
}

// --- Metadata migrations

bool DictionaryStore::migrated(const char* key) { return neighbours_.defaults().boolOr(key, false); }
void DictionaryStore::markMigrated(const char* key) { neighbours_.defaults().set(key, true); }

void DictionaryStore::runMetadataMigrations() {
  if (!migrated(kMigrationV2Key)) {
    std::vector<EntryPtr> entries;
    try {
      entries = context().fetch<DictionaryEntry>();
    } catch (const std::exception&) {
      return;  // tried again, from v2, at the next launch
    }
    const auto now = neighbours_.now();
    bool changed = false;
    for (auto& e : entries) {
      if (e->sourceRawValue().empty()) {
        e->setSourceRawValue("manual");
        changed = true;
      }
      if (e->confidence() < 1) {
        e->setConfidence(1);
        changed = true;
      }
      if (e->updatedAt() < e->createdAt() || e->updatedAt().time_since_epoch().count() == 0) {
        e->setUpdatedAt(now);
        changed = true;
      }
    }
    if (changed) save("running dictionary metadata migration", true);
    markMigrated(kMigrationV2Key);
  }

  if (!migrated(kMigrationV3Key)) {
    auto learned = fetchOrEmpty<DictionaryEntry>(Predicate::equal(DictionaryEntry::kSourceRawValue, toValue("auto")));
    if (!learned.empty()) {
      for (auto& e : learned) context().remove(e);
      save("V3 migration: clearing auto-learned entries", true);
    }
    markMigrated(kMigrationV3Key);
  }

  if (!migrated(kMigrationV4Key)) {
    bool added = false;
    for (auto& e : allEntriesUnsorted()) {
      if (addOriginAlias(*e, e->originalWord(), false, false)) added = true;
    }
    const bool orphans = removeOrphanAliases();
    if (added || orphans) save("V4 migration: backfilling dictionary origin aliases", true);
    markMigrated(kMigrationV4Key);
  }

  if (!migrated(kMigrationV5Key)) {
    const auto& rules = neighbours_.rules();
    std::vector<std::string> words;
    bool deleted = false;
    for (auto& e : allEntriesUnsorted()) {
      if (!e->isLearned()) continue;
      if (rules.passesTokenCheck(e->word()) && rules.passesTokenCheck(e->originalWord())) continue;
      words.push_back(e->word());
      for (auto& alias : aliasesOf(e->id())) context().remove(alias);
      context().remove(e);
      deleted = true;
    }
    if (removeInvalidAliases()) deleted = true;
    if (deleted) {
      save("V5 migration: removing invalid learned entries", false);
      forgetWords(words);
    }
    markMigrated(kMigrationV5Key);
  }
}

bool DictionaryStore::fetchAliasesAndEntries(std::vector<AliasPtr>& aliases, std::vector<EntryPtr>& entries) {
  try {
    aliases = context().fetch<DictionaryOriginAlias>();
    entries = context().fetch<DictionaryEntry>();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool DictionaryStore::removeOrphanAliases() {
  std::vector<AliasPtr> aliases;
  std::vector<EntryPtr> entries;
  // When the entries cannot be read no alias is known to be orphaned.
  if (!fetchAliasesAndEntries(aliases, entries)) return false;
  std::unordered_set<Uuid> ids;
  for (auto& e : entries) ids.insert(e->id());
  bool removed = false;
  for (auto& alias : aliases) {
    if (!ids.count(alias->dictionaryEntryId())) {
      context().remove(alias);
      removed = true;
    }
  }
  return removed;
}

bool DictionaryStore::removeInvalidAliases() {
  std::vector<AliasPtr> aliases;
  std::vector<EntryPtr> entries;
  if (!fetchAliasesAndEntries(aliases, entries)) return false;
  std::unordered_map<Uuid, EntryPtr> byId;
  for (auto& e : entries) byId.emplace(e->id(), e);
  const auto& rules = neighbours_.rules();
  bool removed = false;
  for (auto& alias : aliases) {
    auto it = byId.find(alias->dictionaryEntryId());
    if (it == byId.end()) continue;  // the orphan sweep's business
    const auto form = normalizedMisheardForm(alias->originalWord());
    const bool ownWord = !form.empty() && form == text::lowercased(it->second->word());
    if (ownWord || !rules.passesTokenCheck(alias->originalWord())) {
      context().remove(alias);
      removed = true;
    }
  }
  return removed;
}

// --- Merges of pulled rows

namespace {

using EntryKey = std::pair<std::string, std::string>;  // word exactly, "auto" or "manual"

EntryKey keyOf(const DictionaryEntry& e) { return {e.word(), e.isLearned() ? "auto" : "manual"}; }

}  // namespace

void DictionaryStore::mergeDuplicate(DictionaryEntry& duplicate, DictionaryEntry& target) {
  if (duplicate.updatedAt() > target.updatedAt()) {
    target.setWord(duplicate.word());
    target.setOriginalWord(duplicate.originalWord());
    target.setCategory(duplicate.category());
    target.setSourceRawValue(duplicate.isLearned() ? "auto" : "manual");
  }
  target.setCreatedAt(std::min(duplicate.createdAt(), target.createdAt()));
  target.setUpdatedAt(std::max(duplicate.updatedAt(), target.updatedAt()));
  target.setConfidence(std::max(duplicate.confidence(), target.confidence()));
  target.setApplySuccessCount(std::max(duplicate.applySuccessCount(), target.applySuccessCount()));
  target.setApplyFailureCount(std::max(duplicate.applyFailureCount(), target.applyFailureCount()));
}

DictionaryStore::IdMap DictionaryStore::moveAliases(const Uuid& from, const Uuid& to) {
  IdMap moved;
  if (from == to) return moved;
  std::vector<AliasPtr> aliases;
  try {
    aliases = context().fetch<DictionaryOriginAlias>();
  } catch (const std::exception&) {
    return moved;
  }
  std::unordered_map<Uuid, AliasPtr> index;
  for (auto& a : aliases) index.emplace(a->id(), a);
  for (auto& a : aliases) {
    if (a->dictionaryEntryId() != from) continue;
    const auto newId = deriveAliasID(to, a->originalWord());
    moved[a->id()] = newId;
    auto existing = index.find(newId);
    if (existing != index.end() && existing->second != a) {
      auto& b = existing->second;  // the target already has this form
      b->setCreatedAt(std::min(b->createdAt(), a->createdAt()));
      b->setUpdatedAt(std::max(b->updatedAt(), a->updatedAt()));
      context().remove(a);
    } else {
      index.erase(a->id());
      a->setDictionaryEntryId(to);
      a->setId(newId);
      index[newId] = a;
    }
  }
  return moved;
}

DictionaryStore::RemoteMergeResult DictionaryStore::applyRemoteDictionarySync(
    const std::vector<RemoteSyncEntry>& rows, const std::set<Uuid>& pendingEntryDeletions) {
  lastRemoteSyncSucceeded_ = true;
  RemoteMergeResult result;
  if (rows.empty()) {
    if (context().hasChanges()) lastRemoteSyncSucceeded_ = save("retrying pending remote dictionary save", false);
    return result;
  }
  std::unordered_map<Uuid, EntryPtr> byId;
  std::map<EntryKey, std::vector<EntryPtr>> byKey;
  for (auto& e : allEntriesUnsorted()) {
    byId.emplace(e->id(), e);
    byKey[keyOf(*e)].push_back(e);
  }
  auto addAliasPairs = [&](const IdMap& pairs) {
    for (const auto& [from, to] : pairs) result.aliasIdMap[from] = to;
  };
  const auto& rules = neighbours_.rules();
  std::vector<std::string> replacedWords;
  bool changed = false;

  for (const auto& row : rows) {
    if (pendingEntryDeletions.count(row.id)) continue;
    const EntryKey key{row.word, row.source == DictionaryEntrySource::auto_ ? "auto" : "manual"};
    auto localIt = byId.find(row.id);
    EntryPtr local = localIt != byId.end() ? localIt->second : nullptr;
    const std::vector<EntryPtr> sameKey = byKey.count(key) ? byKey[key] : std::vector<EntryPtr>{};
    std::optional<std::string> oldWord;
    if (local) oldWord = local->word();

    if (local && (keyOf(*local) == key || row.updatedAt >= local->updatedAt())) {
      for (auto& dup : sameKey) {
        if (dup->id() == local->id()) continue;
        mergeDuplicate(*dup, *local);
        addAliasPairs(moveAliases(dup->id(), local->id()));
        result.entryIdMap[dup->id()] = local->id();
        byId.erase(dup->id());
        if (lastAddedEntryId_ == dup->id()) lastAddedEntryId_ = local->id();
        context().remove(dup);
        changed = true;
      }
      byKey[key] = {local};
    } else if (!local && !sameKey.empty()) {
      // The same word under other ids here: fold them into the most recently
      // updated one, which takes the pulled row's canonical id.
      EntryPtr keeper = sameKey.front();
      for (auto& e : sameKey) {
        if (e->updatedAt() > keeper->updatedAt()) keeper = e;
      }
      for (auto& dup : sameKey) {
        if (dup == keeper) continue;
        mergeDuplicate(*dup, *keeper);
        addAliasPairs(moveAliases(dup->id(), keeper->id()));
        result.entryIdMap[dup->id()] = row.id;
        byId.erase(dup->id());
        context().remove(dup);
      }
      const auto oldId = keeper->id();
      addAliasPairs(moveAliases(oldId, row.id));
      result.entryIdMap[oldId] = row.id;
      byId.erase(oldId);
      keeper->setId(row.id);
      byId[row.id] = keeper;
      byKey[key] = {keeper};
      if (lastAddedEntryId_ == oldId) lastAddedEntryId_ = row.id;
      changed = true;
    }

    if (row.isDeleted) {
      auto it = byId.find(row.id);
      if (it != byId.end() && row.updatedAt >= it->second->updatedAt()) {
        auto gone = it->second;
        byId.erase(it);
        forgetWords({gone->word()});
        for (auto& alias : aliasesOf(gone->id())) context().remove(alias);
        context().remove(gone);
        changed = true;
      }
      continue;
    }
    if (row.source == DictionaryEntrySource::auto_ &&
        !(rules.passesTokenCheck(row.word) && rules.passesTokenCheck(row.originalWord))) {
      continue;
    }

    auto it = byId.find(row.id);
    const bool fresh = it == byId.end();
    EntryPtr entry;
    if (!fresh) {
      entry = it->second;
      if (row.updatedAt < entry->updatedAt()) continue;
      const auto previous = oldWord ? *oldWord : entry->word();
      if (!text::equalIgnoringCase(row.word, previous)) replacedWords.push_back(previous);
    } else {
      entry = std::make_shared<DictionaryEntry>();
      entry->setId(row.id);
      entry->setApplySuccessCount(0);
      entry->setApplyFailureCount(0);
    }
    entry->setWord(row.word);
    entry->setOriginalWord(row.originalWord);
    entry->setCategory(row.category);
    entry->setCreatedAt(row.createdAt);
    entry->setUpdatedAt(row.updatedAt);
    entry->setSourceRawValue(key.second);
    entry->setConfidence(std::max<std::int64_t>(row.confidence, 1));
    if (fresh) {
      context().insert(entry);
      byId[row.id] = entry;
      byKey[key].push_back(entry);
    }
    addOriginAlias(*entry, row.originalWord, false, false);
    changed = true;
  }

  const bool orphans = removeOrphanAliases();
  if (orphans || changed || context().hasChanges()) {
    lastRemoteSyncSucceeded_ = save("applying remote dictionary sync", false);
    if (lastRemoteSyncSucceeded_ && !replacedWords.empty()) forgetWordsNotInDictionary(replacedWords);
  }
  return result;
}

void DictionaryStore::applyRemoteAliasSync(const std::vector<RemoteSyncAlias>& rows,
                                           const std::set<Uuid>& pendingAliasDeletions,
                                           const std::set<Uuid>& pendingEntryDeletions) {
  lastRemoteSyncSucceeded_ = true;
  if (rows.empty()) {
    if (context().hasChanges()) lastRemoteSyncSucceeded_ = save("retrying pending remote alias save", false);
    return;
  }
  std::unordered_map<Uuid, AliasPtr> index;
  for (auto& a : fetchOrEmpty<DictionaryOriginAlias>()) index.emplace(a->id(), a);
  const auto& rules = neighbours_.rules();
  bool changed = false;
  for (const auto& row : rows) {
    if (pendingAliasDeletions.count(row.id) || pendingEntryDeletions.count(row.dictionaryEntryId)) continue;
    auto it = index.find(row.id);
    if (row.isDeleted) {
      if (it != index.end() && row.updatedAt >= it->second->updatedAt()) {
        context().remove(it->second);
        index.erase(it);
        changed = true;
      }
      continue;
    }
    if (!rules.passesTokenCheck(row.originalWord)) continue;
    const bool fresh = it == index.end();
    AliasPtr alias = fresh ? std::make_shared<DictionaryOriginAlias>() : it->second;
    if (!fresh && row.updatedAt < alias->updatedAt()) continue;
    alias->setId(row.id);
    alias->setDictionaryEntryId(row.dictionaryEntryId);
    alias->setOriginalWord(row.originalWord);
    alias->setCreatedAt(row.createdAt);
    alias->setUpdatedAt(row.updatedAt);
    if (fresh) {
      context().insert(alias);
      index[row.id] = alias;
    }
    changed = true;
  }
  if (changed || context().hasChanges()) lastRemoteSyncSucceeded_ = save("applying remote alias sync", false);
}

// --- The snapshot

std::shared_ptr<const DictionaryStore::PromptDictionarySnapshot> DictionaryStore::promptSnapshot() {
  if (cachedPromptSnapshot_) return cachedPromptSnapshot_;
  auto fetched = allEntriesUnsorted();
  auto snapshot = std::make_shared<PromptDictionarySnapshot>();

  const auto sorted = sortedForDisplay(fetched);
  std::unordered_set<std::string> seen;
  for (bool learnedPass : {false, true}) {
    for (const auto& e : sorted) {
      if (e->isLearned() != learnedPass) continue;
      if (seen.insert(text::lowercased(e->word())).second) snapshot->entries.push_back(e);
    }
  }

  if (!fetched.empty()) {
    // (entry id, form) pairs, sorted and made distinct, then grouped by id.
    std::vector<std::pair<Uuid, std::string>> pairs;
    pairs.reserve(2 * fetched.size());
    std::unordered_set<Uuid> ids;
    ids.reserve(fetched.size());
    for (const auto& e : fetched) {
      const auto id = e->id();
      ids.insert(id);
      if (auto original = e->originalWord()) {
        auto form = normalizedMisheardForm(*original);
        if (!form.empty()) pairs.emplace_back(id, std::move(form));
      }
    }
    retainedAliases_ = fetchOrEmpty<DictionaryOriginAlias>();
    for (const auto& alias : retainedAliases_) {
      const auto owner = alias->dictionaryEntryId();
      if (!ids.count(owner)) continue;
      auto form = normalizedMisheardForm(alias->originalWord());
      if (!form.empty()) pairs.emplace_back(owner, std::move(form));
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    auto& map = snapshot->originAliasesByEntryId;
    map.reserve(std::min<std::size_t>(fetched.size(), 256));
    for (auto& [id, form] : pairs) map[id].push_back(std::move(form));
  }
  cachedPromptSnapshot_ = std::move(snapshot);
  retainedSnapshot_.reset();
  return cachedPromptSnapshot_;
}

}  // namespace zorel
