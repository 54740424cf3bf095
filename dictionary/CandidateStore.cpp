#include "dictionary/CandidateStore.h"

#include "dictionary/DictionaryServices.h"
#include "dictionary/DictionaryStore.h"
#include "dictionary/internal/DictionaryText.h"
#include "dictionary/internal/StoreSupport.h"
#include "platform/defaults/JsonFileUserDefaults.h"
#include "platform/persistence/HistoryModelContainer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unordered_map>

namespace zorel {

using platform::Date;
using platform::Predicate;
using platform::toValue;
using platform::Uuid;
namespace text = dictionary_text;

CandidateStore::CandidateStore(platform::ModelContainer& container, DictionaryStore& dictionaryStore,
                               Neighbours neighbours, std::optional<SaveChanges> saveChanges)
    : container_(container), dictionaryStore_(dictionaryStore), neighbours_(std::move(neighbours)) {
  saveChanges_ = saveChanges ? std::move(*saveChanges) : SaveChanges([this] { context().save(); });
  if (!neighbours_.now) neighbours_.now = platform::currentDate;
  if (!neighbours_.rules) neighbours_.rules = []() -> const LearnabilityRules& { return TokenShapeRules::instance(); };
  if (!neighbours_.learningEnabled) neighbours_.learningEnabled = [] { return true; };
  if (!neighbours_.printLine) neighbours_.printLine = dictionary_store::printToStandardOutput;
  removeInvalidStagedCandidates();
}

CandidateStore& CandidateStore::shared() {
  static CandidateStore* instance = nullptr;
  if (!instance) {
    // Creating the dictionary store first may already have created this store
    // (its migrations forget words in the candidate list).
    auto& dictionary = DictionaryStore::shared();
    if (!instance) {
      Neighbours n;
      n.defaults = []() -> platform::UserDefaults& { return platform::JsonFileUserDefaults::standard(); };
      n.blocklist = []() -> DictionaryLearningBlocklist& { return DictionaryLearningBlocklist::shared(); };
      n.sync = [] { return DictionaryServices::sync(); };
      n.rules = []() -> const LearnabilityRules& { return DictionaryServices::rules(); };
      n.learningEnabled = [] { return DictionaryServices::learningEnabled(); };
      instance = new CandidateStore(platform::HistoryModelContainer::shared(), dictionary, std::move(n));
    }
  }
  return *instance;
}

std::vector<CandidateStore::CandidatePtr> CandidateStore::fetchAll() {
  return dictionary_store::fetchOrEmpty<CandidateCorrection>(context());
}

bool CandidateStore::persist(std::string_view operation, bool requestSync) {
  if (!dictionary_store::runSave(saveChanges_, "CandidateStore", operation, neighbours_.printLine)) return false;
  if (requestSync) {
    if (auto* sync = neighbours_.sync ? neighbours_.sync() : nullptr) sync->requestSync();
  }
  return true;
}

void CandidateStore::recordDeletion(const std::vector<Uuid>& ids) {
  if (ids.empty()) return;
  if (auto* sync = neighbours_.sync ? neighbours_.sync() : nullptr) {
    sync->recordDeletion(ids, DictionaryDeletionKind::candidateCorrection);
  }
}

std::int64_t CandidateStore::requiredOccurrences(double confidence) {
  double c = std::isnan(confidence) ? 1.0 : std::clamp(confidence, 0.0, 1.0);
  if (c >= 0.8) return 2;
  if (c >= 0.65) return 3;
  return 5;
}

void CandidateStore::removeInvalidStagedCandidates() {
  auto& defaults = neighbours_.defaults();
  if (defaults.boolOr(kMigrationCleanupKey, false)) return;
  const auto& rules = neighbours_.rules();
  bool removed = false;
  for (auto& c : fetchAll()) {
    if (rules.passesTokenCheck(c->originalWord()) && rules.passesTokenCheck(c->correctedWord())) continue;
    context().remove(c);
    removed = true;
  }
  if (removed) persist("V2 migration: removing invalid staged candidates", false);
  defaults.set(kMigrationCleanupKey, true);
}

CandidateStore::CandidatePtr CandidateStore::findCandidate(const std::string& original, const std::string& corrected) {
  std::vector<CandidatePtr> sameOriginal;
  try {
    sameOriginal = context().fetch<CandidateCorrection>(
        Predicate::equal(CandidateCorrection::kOriginalWord, toValue(original)));
  } catch (const std::exception&) {
    return nullptr;
  }
  const auto lower = text::lowercased(corrected);
  for (auto& c : sameOriginal) {
    if (text::lowercased(c->correctedWord()) == lower) return c;
  }
  return nullptr;
}

CandidateStore::OccurrenceOutcome CandidateStore::addOccurrence(std::string_view originalText,
                                                                std::string_view correctedText, double confidence) {
  const OccurrenceOutcome notRecorded{OutcomeKind::notRecorded};
  if (!neighbours_.learningEnabled()) return notRecorded;
  const auto original = text::lowercased(text::trimmed(originalText));
  const auto corrected = text::trimmed(correctedText);
  if (original.empty() || corrected.empty()) return notRecorded;
  auto eligible = neighbours_.rules().verdictIsEligible(original, corrected);
  if (!eligible || !*eligible) return notRecorded;
  if (neighbours_.blocklist().isBlocked(original, corrected)) return notRecorded;

  if (dictionaryStore_.attachOriginAlias(corrected, original)) {
    if (removeCoveredCandidates(corrected, false) > 0) persist("reconciling covered candidate", true);
    return {OutcomeKind::coveredByDictionary};
  }
  if (auto existing = findCandidate(original, corrected)) return updateCandidate(existing, confidence);

  auto candidate = std::make_shared<CandidateCorrection>();
  candidate->setId(Uuid::random());
  candidate->setOriginalWord(original);
  candidate->setCorrectedWord(corrected);
  candidate->setOccurrences(1);
  candidate->setFirstSeen(neighbours_.now());
  candidate->setLastSeen(neighbours_.now());
  candidate->setConfidenceScore(confidence);
  context().insert(candidate);
  persist("adding candidate correction", true);
  return {OutcomeKind::created, 1, requiredOccurrences(candidate->confidenceScore())};
}

CandidateStore::OccurrenceOutcome CandidateStore::updateCandidate(const CandidatePtr& pointer, double confidence) {
  auto& candidate = *pointer;
  const auto now = neighbours_.now();
  const auto requiredBefore = requiredOccurrences(candidate.confidenceScore());
  const double elapsed = std::chrono::duration<double>(now - candidate.lastSeen()).count();
  if (elapsed <= kOccurrenceWindowSeconds) {
    if (elapsed < kMinOccurrenceGapSeconds) {
      return {OutcomeKind::updated, candidate.occurrences(), requiredBefore};
    }
    candidate.setOccurrences(candidate.occurrences() + 1);
  } else {
    candidate.setOccurrences(1);
    candidate.setFirstSeen(now);
  }
  candidate.setLastSeen(now);
  if (candidate.confidenceScore() <= confidence) candidate.setConfidenceScore(confidence);
  const auto required = requiredOccurrences(candidate.confidenceScore());
  if (candidate.occurrences() < required) {
    persist("updating candidate", true);
    return {OutcomeKind::updated, candidate.occurrences(), required};
  }
  return promoteCandidate(pointer);
}

CandidateStore::OccurrenceOutcome CandidateStore::promoteCandidate(const CandidatePtr& candidate) {
  const auto corrected = candidate->correctedWord();
  const auto original = candidate->originalWord();
  std::optional<Uuid> id;
  if (neighbours_.learningEnabled()) {
    id = dictionaryStore_.addWord(corrected, std::nullopt, DictionaryEntrySource::auto_, 1, original, true);
  }
  if (!id) {
    persist("retaining candidate after failed promotion", true);
    return {OutcomeKind::notRecorded};
  }
  context().remove(candidate);
  persist("promoting candidate to dictionary", true);
  return {OutcomeKind::promoted};
}

int CandidateStore::removeCoveredCandidates(std::string_view word, bool save) {
  const auto lower = text::lowercased(word);
  int removed = 0;
  for (auto& c : fetchAll()) {
    if (text::lowercased(c->correctedWord()) != lower) continue;
    context().remove(c);
    ++removed;
  }
  if (removed > 0 && save) persist("removing covered candidates", true);
  return removed;
}

int CandidateStore::reconcileWithDictionary() {
  int removed = 0;
  for (auto& c : fetchAll()) {
    if (!dictionaryStore_.existingEntry(c->correctedWord())) continue;
    context().remove(c);
    ++removed;
  }
  if (removed > 0) persist("reconciling candidates against dictionary", true);
  return removed;
}

std::vector<CandidateStore::CandidatePtr> CandidateStore::allCandidates() {
  auto all = fetchAll();
  std::stable_sort(all.begin(), all.end(), [](const CandidatePtr& a, const CandidatePtr& b) {
    if (a->occurrences() != b->occurrences()) return a->occurrences() > b->occurrences();
    return a->lastSeen() > b->lastSeen();
  });
  return all;
}

std::vector<CandidateStore::CandidatePtr> CandidateStore::candidatesSeenAfter(Date date) {
  return dictionary_store::fetchOrEmpty<CandidateCorrection>(
      context(), Predicate::greater(CandidateCorrection::kLastSeen, toValue(date)));
}

void CandidateStore::removeCandidate(const Uuid& id, bool recordRemoteDeletion) {
  std::vector<CandidatePtr> found;
  try {
    found = context().fetch<CandidateCorrection>(Predicate::equal(CandidateCorrection::kId, toValue(id)));
  } catch (const std::exception&) {
    return;
  }
  if (found.empty()) return;
  if (recordRemoteDeletion) recordDeletion({found.front()->id()});
  context().remove(found.front());
  persist("removing candidate", true);
}

int CandidateStore::removeCandidatesForCorrectedWord(std::string_view word, bool recordRemoteDeletions) {
  const auto lower = text::lowercased(word);
  std::vector<CandidatePtr> matching;
  for (auto& c : fetchAll()) {
    if (text::lowercased(c->correctedWord()) == lower) matching.push_back(c);
  }
  if (matching.empty()) return 0;
  removeAll(matching, recordRemoteDeletions, "removing candidates for deleted corrected word");
  return static_cast<int>(matching.size());
}

void CandidateStore::clearAll(bool recordRemoteDeletions) {
  auto all = fetchAll();
  if (all.empty()) return;
  removeAll(all, recordRemoteDeletions, "clearing all candidates");
}

void CandidateStore::removeAll(const std::vector<CandidatePtr>& candidates, bool recordRemoteDeletions,
                               std::string_view operation) {
  if (recordRemoteDeletions) {
    std::vector<Uuid> ids;
    for (auto& c : candidates) ids.push_back(c->id());
    recordDeletion(ids);  // one call for all of them, before they go
  }
  for (auto& c : candidates) context().remove(c);
  persist(operation, true);
}

void CandidateStore::mergeDuplicate(CandidateCorrection& folded, CandidateCorrection& keeper) {
  keeper.setFirstSeen(std::min(folded.firstSeen(), keeper.firstSeen()));
  keeper.setLastSeen(std::max(folded.lastSeen(), keeper.lastSeen()));
  keeper.setOccurrences(std::max(folded.occurrences(), keeper.occurrences()));
  keeper.setConfidenceScore(std::max(folded.confidenceScore(), keeper.confidenceScore()));
}

CandidateStore::IdMap CandidateStore::applyRemoteCandidateSync(const std::vector<RemoteSyncCandidate>& rows,
                                                               const std::set<Uuid>& pendingDeletions) {
  lastRemoteSyncSucceeded_ = true;
  IdMap replaced;
  if (rows.empty()) {
    if (context().hasChanges()) lastRemoteSyncSucceeded_ = persist("retrying pending remote candidate save", false);
    return replaced;
  }
  using Key = std::pair<std::string, std::string>;  // the words exactly as stored
  std::unordered_map<Uuid, CandidatePtr> byId;
  std::map<Key, std::vector<CandidatePtr>> byKey;
  for (auto& c : fetchAll()) {
    byId.emplace(c->id(), c);
    byKey[{c->originalWord(), c->correctedWord()}].push_back(c);
  }
  const auto& rules = neighbours_.rules();
  bool changed = false;

  for (const auto& row : rows) {
    if (pendingDeletions.count(row.id)) continue;
    const Key key{row.originalWord, row.correctedWord};
    auto localIt = byId.find(row.id);
    CandidatePtr local = localIt != byId.end() ? localIt->second : nullptr;
    auto& group = byKey[key];

    if (!local && !group.empty()) {
      CandidatePtr keeper = group.front();
      for (auto& c : group) {
        if (c->lastSeen() > keeper->lastSeen()) keeper = c;
      }
      for (auto& c : group) {
        if (c == keeper) continue;
        mergeDuplicate(*c, *keeper);
        replaced[c->id()] = row.id;
        byId.erase(c->id());
        context().remove(c);
      }
      replaced[keeper->id()] = row.id;
      byId.erase(keeper->id());
      keeper->setId(row.id);
      byId[row.id] = keeper;
      group = {keeper};
      changed = true;
    } else if (local) {
      const bool sameWords = local->originalWord() == row.originalWord && local->correctedWord() == row.correctedWord;
      if (sameWords || row.lastSeen >= local->lastSeen()) {
        for (auto& c : group) {
          if (c->id() == local->id()) continue;
          mergeDuplicate(*c, *local);
          replaced[c->id()] = local->id();
          byId.erase(c->id());
          context().remove(c);
          changed = true;
        }
        group = {local};
      }
    }

    if (row.isDeleted) {
      auto it = byId.find(row.id);
      if (it != byId.end() && row.lastSeen >= it->second->lastSeen()) {
        context().remove(it->second);
        byId.erase(it);
        changed = true;
      }
      continue;
    }
    auto eligible = rules.verdictIsEligible(row.originalWord, row.correctedWord);
    if (!eligible || !*eligible) continue;

    CandidatePtr applied;
    auto it = byId.find(row.id);
    const bool fresh = it == byId.end();
    if (!fresh) {
      applied = it->second;
      if (row.lastSeen < applied->lastSeen()) continue;
    } else {
      applied = std::make_shared<CandidateCorrection>();
      applied->setId(row.id);
    }
    applied->setOriginalWord(row.originalWord);
    applied->setCorrectedWord(row.correctedWord);
    applied->setFirstSeen(row.firstSeen);
    applied->setLastSeen(row.lastSeen);
    applied->setConfidenceScore(row.confidenceScore);
    applied->setOccurrences(std::max<std::int64_t>(row.occurrences, 1));
    if (fresh) {
      context().insert(applied);
      byId[row.id] = applied;
      group.push_back(applied);
    }

    // Settle it as a local observation would.
    // A settled candidate also leaves its group, so no later row keeps a deleted one.
    auto settle = [&] {
      byId.erase(applied->id());
      std::erase(group, applied);
      context().remove(applied);
    };
    if (dictionaryStore_.existingEntry(applied->correctedWord())) {
      settle();
    } else if (applied->occurrences() >= requiredOccurrences(applied->confidenceScore()) &&
               neighbours_.learningEnabled()) {
      if (dictionaryStore_.addWord(applied->correctedWord(), std::nullopt, DictionaryEntrySource::auto_, 1,
                                   applied->originalWord(), false)) {
        settle();
      }
    }
    changed = true;
  }

  if (!changed && !context().hasChanges()) return replaced;
  lastRemoteSyncSucceeded_ = persist("applying remote candidate sync", false);
  return replaced;
}

}  // namespace zorel
