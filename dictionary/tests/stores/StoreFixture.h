// Both stores on a real "History.sqlite" in a temporary data folder, with
// fakes of every neighbour and a fake clock.
#pragma once

#include "dictionary/CandidateStore.h"
#include "dictionary/DictionaryStore.h"
#include "dictionary/tests/DictionaryTestSupport.h"

namespace zorel::testing {

class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    container_ = platform::HistoryModelContainer::open(home_.storeFile());
    ASSERT_FALSE(container_->status().isEphemeral) << container_->status().failure.value_or("");
    blocklist_ = std::make_unique<DictionaryLearningBlocklist>(defaults_, [this] { return &sync_; },
                                                               clock_.function());
    store_ = std::make_unique<DictionaryStore>(*container_, dictionaryNeighbours(), countingSave());
    candidates_ = std::make_unique<CandidateStore>(*container_, *store_, candidateNeighbours(), countingSave());
  }

  DictionaryStore::Neighbours dictionaryNeighbours() {
    DictionaryStore::Neighbours n;
    n.defaults = [this]() -> platform::UserDefaults& { return defaults_; };
    n.blocklist = [this]() -> DictionaryLearningBlocklist& { return *blocklist_; };
    n.vocabularyMemory = [this] { return &memory_; };
    n.personalLexicon = [this] { return &lexicon_; };
    n.candidateStore = [this] { return candidates_.get(); };
    n.sync = [this] { return &sync_; };
    n.rules = [this]() -> const LearnabilityRules& { return rules_; };
    n.now = clock_.function();
    n.postDidChange = [this] { ++notifications_; };
    n.printLine = [this](const std::string& line) { lines_.push_back(line); };
    return n;
  }

  CandidateStore::Neighbours candidateNeighbours() {
    CandidateStore::Neighbours n;
    n.defaults = [this]() -> platform::UserDefaults& { return defaults_; };
    n.blocklist = [this]() -> DictionaryLearningBlocklist& { return *blocklist_; };
    n.sync = [this] { return &sync_; };
    n.rules = [this]() -> const LearnabilityRules& { return rules_; };
    n.learningEnabled = [this] { return learningEnabled_; };
    n.now = clock_.function();
    n.printLine = [this](const std::string& line) { lines_.push_back(line); };
    return n;
  }

  // Saves the main context, counting successes; throws while failSaves_ is set.
  std::function<void()> countingSave() {
    return [this] {
      if (failSaves_) throw platform::PersistenceError("disk is full");
      container_->mainContext().save();
      ++saves_;
    };
  }

  platform::ModelContext& context() { return container_->mainContext(); }

  // What a fresh connection reads from the file.
  template <typename T>
  std::vector<std::shared_ptr<T>> stored(const platform::Predicate& p = platform::Predicate::all()) {
    auto other = platform::HistoryModelContainer::open(home_.storeFile());
    return other->mainContext().fetch<T>(p);
  }

  // An entry written straight into the store (for states the operations never make).
  std::shared_ptr<DictionaryEntry> seedEntry(const std::string& word, const std::string& source,
                                             std::int64_t confidence = 1,
                                             std::optional<std::string> original = std::nullopt,
                                             std::optional<Date> updatedAt = std::nullopt) {
    auto e = std::make_shared<DictionaryEntry>();
    e->setId(Uuid::random());
    e->setWord(word);
    e->setCreatedAt(clock_.now);
    e->setUpdatedAt(updatedAt.value_or(clock_.now));
    e->setSourceRawValue(source);
    e->setConfidence(confidence);
    e->setOriginalWord(std::move(original));
    context().insert(e);
    context().save();
    return e;
  }

  std::shared_ptr<DictionaryOriginAlias> seedAlias(const Uuid& entryId, const std::string& form,
                                                   std::optional<Uuid> id = std::nullopt) {
    auto a = std::make_shared<DictionaryOriginAlias>();
    a->setId(id.value_or(Uuid::random()));
    a->setDictionaryEntryId(entryId);
    a->setOriginalWord(form);
    a->setCreatedAt(clock_.now);
    a->setUpdatedAt(clock_.now);
    context().insert(a);
    context().save();
    return a;
  }

  std::vector<std::string> aliasFormsOf(const Uuid& entryId) {
    std::vector<std::string> forms;
    for (auto& a : context().fetch<DictionaryOriginAlias>(
             platform::Predicate::equal(DictionaryOriginAlias::kDictionaryEntryId, platform::toValue(entryId)))) {
      forms.push_back(a->originalWord());
    }
    std::sort(forms.begin(), forms.end());
    return forms;
  }

  TempDataHome home_;
  std::unique_ptr<platform::ModelContainer> container_;
  platform::InMemoryUserDefaults defaults_;
  FakeClock clock_;
  FakeSync sync_;
  FakeMemory memory_;
  FakeLexicon lexicon_;
  FakeRules rules_;
  std::unique_ptr<DictionaryLearningBlocklist> blocklist_;
  std::unique_ptr<DictionaryStore> store_;
  std::unique_ptr<CandidateStore> candidates_;
  bool learningEnabled_ = true;
  bool failSaves_ = false;
  int saves_ = 0;
  int notifications_ = 0;
  std::vector<std::string> lines_;
};

}  // namespace zorel::testing
