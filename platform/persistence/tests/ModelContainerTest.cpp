#include "platform/persistence/HistoryModelContainer.h"
#include "platform/persistence/tests/PersistenceTestModel.h"

#include <cstdlib>

namespace zorel::platform::testing {
namespace {

std::int64_t pragma(const std::filesystem::path& file, const char* name) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, (std::string("PRAGMA ") + name).c_str(), -1, &s, nullptr);
  std::int64_t v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
  sqlite3_finalize(s);
  sqlite3_close(db);
  return v;
}

void writeSqlite(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

ModelContainer::Options noteOptions(const std::filesystem::path& file,
                                    std::vector<SchemaMigration> steps = noteMigrations()) {
  return {.file = file, .applicationId = kTestApplicationId, .migrations = std::move(steps)};
}

TEST(ModelContainer, NewFileIsMarkedOursInWalMode) {
  TempFolder folder;
  auto file = folder.path() / "a.sqlite";
  auto c = ModelContainer::open(noteOptions(file));
  ASSERT_FALSE(c->status().isEphemeral);
  c->mainContext().insert(Note::make("a", "apple", 1));
  c->mainContext().save();
  c.reset();
  EXPECT_EQ(pragma(file, "application_id"), kTestApplicationId);
  EXPECT_EQ(pragma(file, "user_version"), 1);
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &s, nullptr);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "wal");
  sqlite3_finalize(s);
  sqlite3_close(db);
}

TEST(ModelContainer, MigratesAnOlderFileKeepingItsRows) {
  TempFolder folder;
  auto file = folder.path() / "a.sqlite";
  {
    auto c = ModelContainer::open(noteOptions(file));
    c->mainContext().insert(Note::make("a", "apple", 1));
    c->mainContext().save();
  }
  auto steps = noteMigrations();
  steps.push_back({2, "CREATE TABLE Extra (rowKey INTEGER PRIMARY KEY, v TEXT) STRICT;"
                      "UPDATE Note SET count = count + 10;"});
  auto c = ModelContainer::open(noteOptions(file, steps));
  ASSERT_FALSE(c->status().isEphemeral) << c->status().failure.value_or("");
  auto notes = c->mainContext().fetch<Note>();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0]->count(), 11);
  c.reset();
  EXPECT_EQ(pragma(file, "user_version"), 2);
  // Opening again runs nothing twice.
  auto again = ModelContainer::open(noteOptions(file, steps));
  EXPECT_EQ(again->mainContext().fetch<Note>()[0]->count(), 11);
}

TEST(ModelContainer, FilesItCannotUseAreLeftUntouchedAndMemoryStandsIn) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> prepare;
    const char* reason;
  };
  const std::vector<Case> cases{
      {"not a database",
       [](const std::filesystem::path& f) { std::ofstream(f) << std::string(4096, 'z'); },
       "cannot be read"},
      {"another application's database",
       [](const std::filesystem::path& f) { writeSqlite(f, "PRAGMA application_id = 7; CREATE TABLE t (x);"); },
       "another application"},
      {"an unmarked database with tables",
       [](const std::filesystem::path& f) { writeSqlite(f, "CREATE TABLE t (x);"); },
       "another application"},
      {"a newer schema",
       [](const std::filesystem::path& f) {
         writeSqlite(f, "PRAGMA application_id = " + std::to_string(kTestApplicationId) +
                            "; PRAGMA user_version = 9; CREATE TABLE Note (x);");
       },
       "newer version"},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    auto file = folder.path() / "a.sqlite";
    c.prepare(file);
    const auto before = fileBytes(file);
    auto container = ModelContainer::open(noteOptions(file));
    EXPECT_TRUE(container->status().isEphemeral) << c.name;
    ASSERT_TRUE(container->status().failure.has_value()) << c.name;
    EXPECT_NE(container->status().failure->find(c.reason), std::string::npos)
        << c.name << ": " << *container->status().failure;
    EXPECT_EQ(container->status().preservedStoreFile, file) << c.name;
    container->mainContext().insert(Note::make("a", "apple", 1));
    container->mainContext().save();
    EXPECT_EQ(container->mainContext().fetch<Note>().size(), 1u) << c.name;
    container.reset();
    EXPECT_EQ(fileBytes(file), before) << c.name;
  }
}

TEST(ModelContainer, AFileInPlaceOfTheFolderFallsBackToMemory) {
  TempFolder folder;
  std::ofstream(folder.path() / "store") << "x";
  auto c = ModelContainer::open(noteOptions(folder.path() / "store" / "a.sqlite"));
  EXPECT_TRUE(c->status().isEphemeral);
  EXPECT_EQ(fileBytes(folder.path() / "store"), "x");
}

TEST(HistoryModelContainer, OpensAllSevenModelsUnderXdgDataHome) {
  TempFolder folder;
  ::setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
  auto dir = HistoryModelContainer::storeDirectory();
  ::unsetenv("XDG_DATA_HOME");
  ASSERT_TRUE(dir.has_value());
  EXPECT_EQ(*dir, folder.path() / "zorel");
  auto c = HistoryModelContainer::open(*dir / HistoryModelContainer::kFileName);
  ASSERT_FALSE(c->status().isEphemeral) << c->status().failure.value_or("");
  c.reset();
  sqlite3* db = nullptr;
  sqlite3_open((*dir / "History.sqlite").c_str(), &db);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type = 'table' AND strict = 1 ORDER BY name",
                     -1, &s, nullptr);
  std::vector<std::string> tables;
  if (!s) {
    // Older SQLite without the strict column: read pragma_table_list instead.
    sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_list WHERE strict = 1 AND schema = 'main' ORDER BY name",
                       -1, &s, nullptr);
  }
  while (s && sqlite3_step(s) == SQLITE_ROW) tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
  sqlite3_finalize(s);
  sqlite3_close(db);
  EXPECT_EQ(tables, (std::vector<std::string>{"CandidateCorrection", "ClipboardEntry", "DictionaryEntry",
                                              "DictionaryOriginAlias", "FileTranscriptionJob",
                                              "TranscriptionEntry", "VocabularyMemoryEntry"}));
}

}  // namespace
}  // namespace zorel::platform::testing
