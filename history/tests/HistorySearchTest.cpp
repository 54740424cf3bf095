#include <gtest/gtest.h>

#include <filesystem>
#include <sqlite3.h>
#include <unistd.h>

#include "history/HistoryPersistenceStatus.h"
#include "history/HistoryStore.h"
#include "platform/persistence/HistoryModelContainer.h"
#include "platform/persistence/ModelContainer.h"
#include "platform/persistence/ModelContext.h"

namespace zorel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::string> texts(const auto& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e->text());
  return out;
}

TEST(HistorySearch, CaseAndDiacriticBlindContainmentNewestFirst) {
  auto container = platform::ModelContainer::inMemory(platform::HistoryModelContainer::migrations());
  HistoryPersistenceStatus status;
  platform::Date clock{};
  HistoryStore store({*container, status, nullptr, nullptr, nullptr, [] {}, [&] { return clock += 1s; }});
  for (const char* t : {"Café au lait", "CAFE", "cafe", "tea", "aaaa", "foo bar", "foo"}) {
    store.recordClipboardText(t, std::nullopt);
    store.recordTranscription({t}, clock += 1s);
  }
  store.recordClipboardImage({0x89}, std::nullopt);

  struct Case {
    const char* term;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"cafe", {"cafe", "CAFE", "Café au lait"}},
      {"CAFÉ", {"cafe", "CAFE", "Café au lait"}},
      {"é", {"tea", "cafe", "CAFE", "Café au lait"}},  // "é" finds every "e"
      {"aa", {"aaaa"}},
      {"foo ", {"foo bar"}},  // the term as typed: its trailing space counts
      {"xyz", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    EXPECT_EQ(texts(store.transcriptionEntries(c.term)), c.want);
    EXPECT_EQ(texts(store.clipboardEntries(c.term)), c.want);
  }
  EXPECT_EQ(store.clipboardEntries("").size(), 8u);  // no term: everything, the image too
}

TEST(HistorySearch, EntriesFromBeforeSearchAreIndexedWhenTheStoreStarts) {
  const fs::path file = fs::temp_directory_path() / ("zorel-history-v1-" + std::to_string(::getpid()) + ".sqlite");
  fs::remove(file);
  {
    // A store written by the first schema version, whose rows have no fold.
    auto options = platform::HistoryModelContainer::options(file);
    options.migrations.resize(1);
    auto v1 = platform::ModelContainer::open(options);
    ASSERT_FALSE(v1->status().isEphemeral);
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "INSERT INTO TranscriptionEntry (id, text, createdAt, processedByAI, isPinned) VALUES "
                         "('00000000-0000-4000-8000-000000000001', 'Crème brûlée', 1, 0, 0)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  auto container = platform::HistoryModelContainer::open(file);
  ASSERT_FALSE(container->status().isEphemeral);
  HistoryPersistenceStatus status;
  HistoryStore store({*container, status, nullptr, nullptr, nullptr, [] {}, nullptr});
  EXPECT_EQ(texts(store.transcriptionEntries("creme brulee")), std::vector<std::string>{"Crème brûlée"});
  container.reset();
  // The fold was saved: a fresh container finds it without indexing again.
  auto reopened = platform::HistoryModelContainer::open(file);
  EXPECT_EQ(reopened->mainContext().fetch<TranscriptionEntry>().front()->searchText(),
            std::optional<std::string>("creme brulee"));
  reopened.reset();
  fs::remove(file);
}

}  // namespace
}  // namespace zorel
