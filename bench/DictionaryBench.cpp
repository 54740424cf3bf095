// The custom dictionary on a file store of 5,000 entries and 5,000 misheard
// forms. Targets: snapshot rebuild under 15 ms, a case-insensitive lookup that
// misses under 3 ms, a learned add with its save under 10 ms, a save of 1,000
// changed rows under 30 ms.
#include "dictionary/CandidateStore.h"
#include "dictionary/DictionaryStore.h"
#include "platform/defaults/InMemoryUserDefaults.h"
#include "platform/persistence/HistoryModelContainer.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <unistd.h>

#include <filesystem>

namespace zorel {
namespace {

using platform::Uuid;

struct NoSync : DictionarySyncRequests {
  void requestSync() override {}
  void recordDeletion(const std::vector<Uuid>&, DictionaryDeletionKind) override {}
};

class DictionaryOnFile {
 public:
  DictionaryOnFile() {
    char pattern[] = "/tmp/zorel-dictionary-bench-XXXXXX";
    folder_ = ::mkdtemp(pattern);
    container_ = platform::HistoryModelContainer::open(folder_ / "History.sqlite");
    blocklist_ = std::make_unique<DictionaryLearningBlocklist>(defaults_, [this] { return &sync_; });
    DictionaryStore::Neighbours n;
    n.defaults = [this]() -> platform::UserDefaults& { return defaults_; };
    n.blocklist = [this]() -> DictionaryLearningBlocklist& { return *blocklist_; };
    n.vocabularyMemory = [] { return nullptr; };
    n.personalLexicon = [] { return nullptr; };
    n.candidateStore = [] { return nullptr; };
    n.sync = [this] { return &sync_; };
    n.postDidChange = [] {};
    store_ = std::make_unique<DictionaryStore>(*container_, std::move(n));
    auto& context = container_->mainContext();
    const auto now = platform::currentDate();
    for (int i = 0; i < 5000; ++i) {
      auto e = std::make_shared<DictionaryEntry>();
      const auto id = Uuid::random();
      e->setId(id);
      e->setWord("Word" + std::to_string(i) + (i % 3 ? "x" : "Y"));
      e->setCreatedAt(now);
      e->setUpdatedAt(now);
      e->setSourceRawValue(i % 10 == 0 ? "auto" : "manual");  // 500 learned
      e->setConfidence(1);
      e->setOriginalWord("wurd " + std::to_string(i));
      context.insert(e);
      auto a = std::make_shared<DictionaryOriginAlias>();
      a->setId(DictionaryStore::deriveAliasID(id, "wurd " + std::to_string(i)));
      a->setDictionaryEntryId(id);
      a->setOriginalWord("wurd " + std::to_string(i));
      a->setCreatedAt(now);
      a->setUpdatedAt(now);
      context.insert(a);
    }
    context.save();
  }
  ~DictionaryOnFile() {
    store_.reset();
    container_.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  DictionaryStore& store() { return *store_; }
  platform::ModelContext& context() { return container_->mainContext(); }
  std::filesystem::path file() const { return folder_ / "History.sqlite"; }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<platform::ModelContainer> container_;
  platform::InMemoryUserDefaults defaults_;
  NoSync sync_;
  std::unique_ptr<DictionaryLearningBlocklist> blocklist_;
  std::unique_ptr<DictionaryStore> store_;
};

// A save empties the cache and drops the old snapshot's objects, so every
// read rebuilds from the file: the cost after each change of the dictionary.
void BM_SnapshotRebuild(benchmark::State& state) {
  DictionaryOnFile d;
  for (auto _ : state) {
    d.store().save("benchmark", false);
    auto snapshot = d.store().promptSnapshot();
    benchmark::DoNotOptimize(snapshot->entries.size());
  }
}
BENCHMARK(BM_SnapshotRebuild)->Unit(benchmark::kMillisecond);

// As during dictation: the snapshot holds the entries, so the full scan finds
// their objects in the context.
void BM_ExistingEntryMiss(benchmark::State& state) {
  DictionaryOnFile d;
  auto snapshot = d.store().promptSnapshot();
  for (auto _ : state) {
    auto e = d.store().existingEntry("Not In The Dictionary");
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(BM_ExistingEntryMiss)->Unit(benchmark::kMillisecond);

// Nothing holds the entries: the full scan also builds their objects.
void BM_ExistingEntryMissCold(benchmark::State& state) {
  DictionaryOnFile d;
  for (auto _ : state) {
    auto e = d.store().existingEntry("Not In The Dictionary");
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(BM_ExistingEntryMissCold)->Unit(benchmark::kMillisecond);

// The raw read the layer sits on: every entry row stepped and copied.
void BM_RawSqliteEntryScan(benchmark::State& state) {
  DictionaryOnFile d;
  sqlite3* db = nullptr;
  sqlite3_open(d.file().c_str(), &db);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT rowid, * FROM DictionaryEntry", -1, &st, nullptr);
  for (auto _ : state) {
    std::vector<std::vector<std::string>> rows;
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::vector<std::string> r;
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        auto* t = sqlite3_column_text(st, c);
        r.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
      }
      rows.push_back(std::move(r));
    }
    sqlite3_reset(st);
    benchmark::DoNotOptimize(rows.size());
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
}
BENCHMARK(BM_RawSqliteEntryScan)->Unit(benchmark::kMillisecond);

void BM_LearnedAddWordWithSave(benchmark::State& state) {
  DictionaryOnFile d;
  auto snapshot = d.store().promptSnapshot();  // as during dictation
  int i = 0;
  for (auto _ : state) {
    // Letters only: a digit would make the word unlearnable.
    std::string n;
    for (int k = i++; k > 0 || n.empty(); k /= 10) n += static_cast<char>('a' + k % 10);
    auto id = d.store().addWord("Learned" + n + "word", std::nullopt, DictionaryEntrySource::auto_, 1,
                                "lerned " + n + "wurd", true);
    benchmark::DoNotOptimize(id);
  }
}
BENCHMARK(BM_LearnedAddWordWithSave)->Unit(benchmark::kMillisecond)->Iterations(400);

void BM_SaveThousandChangedRows(benchmark::State& state) {
  DictionaryOnFile d;
  auto entries = d.context().fetch<DictionaryEntry>();
  entries.resize(1000);
  std::int64_t round = 0;
  for (auto _ : state) {
    ++round;
    for (auto& e : entries) e->setApplySuccessCount(round);
    d.context().save();
  }
}
BENCHMARK(BM_SaveThousandChangedRows)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zorel
