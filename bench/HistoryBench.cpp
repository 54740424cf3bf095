// History search runs on every settled keystroke in the popover; recording a
// dictation runs on the main thread at the end of every dictation.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "history/HistoryPersistenceStatus.h"
#include "history/HistoryStore.h"
#include "platform/persistence/HistoryModelContainer.h"
#include "platform/persistence/ModelContainer.h"
#include "platform/persistence/ModelContext.h"

namespace {

using namespace zorel;
namespace fs = std::filesystem;

const char* kWords[] = {"meeting", "Café", "budget", "review", "Thursday", "déjà", "release", "notes", "quarterly",
                        "planning", "Zürich", "invoice", "draft", "reply", "schedule", "travel"};

std::string sentence(int seed) {
  std::string out;
  for (int i = 0; i < 24; ++i) {
    if (i) out += ' ';
    out += kWords[(seed * 7 + i * 13) % 16];
  }
  return out;
}

struct Fixture {
  fs::path file = fs::temp_directory_path() / ("zorel-history-bench-" + std::to_string(::getpid()) + ".sqlite");
  std::unique_ptr<platform::ModelContainer> container;
  HistoryPersistenceStatus status;
  std::unique_ptr<HistoryStore> store;
  platform::Date clock{};

  explicit Fixture(int entries) {
    fs::remove(file);
    container = platform::HistoryModelContainer::open(file);
    store = std::make_unique<HistoryStore>(HistoryStore::Environment{
        *container, status, nullptr, nullptr, nullptr, [] {}, [this] { return clock += std::chrono::seconds(1); }});
    auto& ctx = container->mainContext();
    for (int i = 0; i < entries; ++i) {
      auto e = std::make_shared<TranscriptionEntry>();
      e->setId(platform::Uuid::random());
      e->setText(sentence(i));
      e->setCreatedAt(clock += std::chrono::seconds(1));
      ctx.insert(e);
    }
    ctx.save();
    store.reset();  // indexes what was just written
    store = std::make_unique<HistoryStore>(HistoryStore::Environment{
        *container, status, nullptr, nullptr, nullptr, [] {}, [this] { return clock += std::chrono::seconds(1); }});
  }
  ~Fixture() {
    store.reset();
    container.reset();
    fs::remove(file);
  }
};

// Target: under 10 ms for 10,000 entries, for a short and a long term.
void BM_SearchTenThousand(benchmark::State& state) {
  Fixture f(10000);
  const char* term = state.range(0) == 0 ? "ca" : "zurich invoice";
  for (auto _ : state) benchmark::DoNotOptimize(f.store->transcriptionEntries(term).size());
}
BENCHMARK(BM_SearchTenThousand)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Target: under 5 ms to record a dictation, prune and save on a full store.
void BM_RecordOnAFullStore(benchmark::State& state) {
  Fixture f(1000);
  int i = 0;
  for (auto _ : state) f.store->recordTranscription({sentence(++i)}, f.clock += std::chrono::seconds(1));
}
BENCHMARK(BM_RecordOnAFullStore)->Unit(benchmark::kMillisecond);

}  // namespace
