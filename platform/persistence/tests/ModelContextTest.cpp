#include "platform/persistence/tests/PersistenceTestModel.h"

#include <sys/wait.h>

#include <csignal>

namespace zorel::platform::testing {
namespace {

class ModelContextTest : public ::testing::Test {
 protected:
  void SetUp() override { container_ = openContainer(); }
  std::unique_ptr<ModelContainer> openContainer() {
    return ModelContainer::open({.file = file(), .applicationId = kTestApplicationId,
                                 .migrations = noteMigrations(), .busyTimeoutMs = 20});
  }
  std::filesystem::path file() const { return folder_.path() / "store" / "Test.sqlite"; }
  ModelContext& context() { return container_->mainContext(); }
  // Rows as a fresh container reads them from the file.
  std::vector<std::string> storedIds(const Predicate& p = Predicate::all()) {
    auto other = openContainer();
    EXPECT_FALSE(other->status().isEphemeral);
    return idsOf(other->mainContext().fetch<Note>(p));
  }

  TempFolder folder_;
  std::unique_ptr<ModelContainer> container_;
};

TEST_F(ModelContextTest, CreatesPrivateFolderAndFile) {
  ASSERT_FALSE(container_->status().isEphemeral) << container_->status().failure.value_or("");
  EXPECT_EQ(std::filesystem::status(file().parent_path()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  EXPECT_EQ(std::filesystem::status(file()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(ModelContextTest, PredicatesSeeStoredRowsAndPendingChanges) {
  // Stored: a(apple,1) b(banana,2,"x") c(cherry,3) d(date,4); then unsaved:
  // b's count 2→9, c's word → "avocado", d deleted, e(elder,5) inserted.
  for (auto& n : {Note::make("a", "apple", 1), Note::make("b", "banana", 2, "x"),
                  Note::make("c", "cherry", 3), Note::make("d", "date", 4)}) {
    context().insert(n);
  }
  context().save();
  auto all = context().fetch<Note>();
  ASSERT_EQ(all.size(), 4u);
  all[1]->setCount(9);
  all[2]->setWord("avocado");
  context().remove(all[3]);
  context().insert(Note::make("e", "elder", 5));

  struct Case {
    const char* name;
    Predicate predicate;
    std::vector<std::string> pending;  // with the unsaved changes
    std::vector<std::string> stored;   // in the file before the save
  };
  using P = Predicate;
  const std::vector<Case> cases{
      {"all", P::all(), {"a", "b", "c", "e"}, {"a", "b", "c", "d"}},
      {"equal text", P::equal("word", toValue("avocado")), {"c"}, {}},
      {"equal text, changed away", P::equal("word", toValue("cherry")), {}, {"c"}},
      {"greater, changed in", P::greater("count", toValue(4)), {"b", "e"}, {}},
      {"less or equal", P::lessOrEqual("count", toValue(3)), {"a", "c"}, {"a", "b", "c"}},
      {"deleted row", P::equal("word", toValue("date")), {}, {"d"}},
      {"not equal", P::notEqual("word", toValue("apple")), {"b", "c", "e"}, {"b", "c", "d"}},
      {"text order", P::less("word", toValue("b")), {"a", "c"}, {"a"}},
      {"null", P::isNull("note"), {"a", "c", "e"}, {"a", "c", "d"}},
      {"not null", P::isNotNull("note"), {"b"}, {"b"}},
      {"null never equal", P::notEqual("note", toValue("x")), {}, {}},
      {"negated null is unknown", !P::equal("note", toValue("x")), {}, {}},
      {"and", P::greater("count", toValue(1)) && P::less("count", toValue(6)), {"c", "e"}, {"b", "c", "d"}},
      {"or", P::equal("id", toValue("a")) || P::equal("id", toValue("e")), {"a", "e"}, {"a"}},
      {"not", !P::equal("id", toValue("a")), {"b", "c", "e"}, {"b", "c", "d"}},
      {"contains, changed in", P::contains("word", "av"), {"c"}, {}},
      {"contains", P::contains("word", "an"), {"b"}, {"b"}},
      {"contains is byte-wise", P::contains("word", "AN"), {}, {}},
      {"contains nothing: every text", P::contains("word", ""), {"a", "b", "c", "e"}, {"a", "b", "c", "d"}},
      {"contains on null is unknown", P::contains("note", ""), {"b"}, {"b"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(idsOf(context().fetch<Note>(c.predicate)), c.pending) << c.name;
    EXPECT_EQ(context().fetchCount<Note>(c.predicate), static_cast<std::int64_t>(c.pending.size())) << c.name;
    EXPECT_EQ(storedIds(c.predicate), c.stored) << c.name;
  }
  context().save();
  for (const auto& c : cases) {
    // Once saved, SQL alone gives what memory gave.
    EXPECT_EQ(storedIds(c.predicate), c.pending) << c.name;
  }
}

TEST_F(ModelContextTest, UnknownPropertyIsAnError) {
  EXPECT_THROW(context().fetch<Note>(Predicate::equal("nope", toValue(1))), PredicateError);
}

TEST_F(ModelContextTest, OneObjectPerRowAndDeletedObjectsStayReadable) {
  context().insert(Note::make("a", "apple", 1));
  context().save();
  auto first = context().fetch<Note>();
  auto second = context().fetch<Note>(Predicate::equal("id", toValue("a")));
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].get(), second[0].get());
  first[0]->setWord("apple");  // no real change
  EXPECT_FALSE(context().hasChanges());
  context().remove(first[0]);
  context().save();
  EXPECT_TRUE(first[0]->isDeleted());
  EXPECT_EQ(first[0]->word(), "apple");
  EXPECT_TRUE(context().fetch<Note>().empty());
}

TEST_F(ModelContextTest, NewObjectsFollowStoredRowsInInsertionOrder) {
  context().insert(Note::make("z", "zulu", 1));
  context().save();
  context().insert(Note::make("m", "mike", 1));
  context().insert(Note::make("b", "bravo", 1));
  EXPECT_EQ(idsOf(context().fetch<Note>()), (std::vector<std::string>{"z", "m", "b"}));
}

TEST_F(ModelContextTest, FailedSaveKeepsChangesAndTheNextSaveWritesThem) {
  context().insert(Note::make("a", "apple", 1));
  context().save();
  auto a = context().fetch<Note>()[0];

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  a->setCount(2);
  context().insert(Note::make("b", "banana", 1));
  EXPECT_THROW(context().save(), PersistenceError);
  EXPECT_TRUE(context().hasChanges());
  EXPECT_EQ(idsOf(context().fetch<Note>()), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(a->count(), 2);

  ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);

  context().insert(Note::make("c", "cherry", 1));
  context().save();
  EXPECT_FALSE(context().hasChanges());
  EXPECT_EQ(storedIds(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(storedIds(Predicate::equal("count", toValue(2))), (std::vector<std::string>{"a"}));
}

TEST_F(ModelContextTest, UniqueValuesMoveBetweenRowsInOneSave) {
  for (auto& n : {Note::make("a", "apple", 1), Note::make("b", "banana", 2), Note::make("c", "cherry", 3)}) {
    context().insert(n);
  }
  context().save();
  auto notes = context().fetch<Note>();
  // a and b swap ids; c is deleted and its id passes to a new row.
  notes[0]->setId("b");
  notes[1]->setId("a");
  context().remove(notes[2]);
  context().insert(Note::make("c", "coconut", 4));
  context().save();
  auto other = openContainer();
  auto stored = other->mainContext().fetch<Note>();
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[0]->id(), "b");
  EXPECT_EQ(stored[0]->word(), "apple");
  EXPECT_EQ(stored[1]->id(), "a");
  EXPECT_EQ(stored[1]->word(), "banana");
  EXPECT_EQ(stored[2]->word(), "coconut");
}

TEST_F(ModelContextTest, InsertOfAnExistingIdReplacesTheRowAndLaterSavesWork) {
  context().insert(Note::make("a", "apple", 1));
  context().save();
  auto old = context().fetch<Note>()[0];
  auto replacement = Note::make("a", "apricot", 2);
  context().insert(replacement);
  context().save();
  EXPECT_TRUE(old->isDeleted());
  EXPECT_EQ(idsOf(context().fetch<Note>()), (std::vector<std::string>{"a"}));
  EXPECT_EQ(context().fetch<Note>()[0].get(), replacement.get());
  // A change that takes another row's id replaces that row too.
  context().insert(Note::make("b", "banana", 1));
  context().save();
  replacement->setId("b");
  context().save();
  context().insert(Note::make("c", "cherry", 1));
  context().save();
  auto other = openContainer();
  auto stored = other->mainContext().fetch<Note>();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0]->id(), "b");
  EXPECT_EQ(stored[0]->word(), "apricot");
  EXPECT_EQ(stored[1]->id(), "c");
}

TEST_F(ModelContextTest, HostileTextReachesSqlOnlyAsABinding) {
  const std::string hostile = "x'; DROP TABLE Note; --";
  context().insert(Note::make("a", hostile, 1));
  context().save();
  EXPECT_TRUE(context().fetch<Note>(Predicate::equal("word", toValue("x"))).empty());
  auto found = storedIds(Predicate::equal("word", toValue(hostile)));
  EXPECT_EQ(found, (std::vector<std::string>{"a"}));
  EXPECT_EQ(storedIds(Predicate::equal("id", toValue("' OR 1=1 --"))), std::vector<std::string>{});
}

TEST_F(ModelContextTest, AProcessKilledMidSaveLeavesTheLastCommit) {
  context().insert(Note::make("kept", "kept", 1));
  context().save();
  container_.reset();

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto c = openContainer();
    auto& ctx = c->mainContext();
    ctx.fetch<Note>()[0]->setWord("changed");
    for (int i = 0; i < 200; ++i) ctx.insert(Note::make("n" + std::to_string(i), "w", i));
    ctx.setWriteHookForTesting([](std::size_t written) {
      if (written == 100) ::raise(SIGKILL);
    });
    try {
      ctx.save();
    } catch (...) {
    }
    ::_exit(0);  // not reached when the hook fired
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);

  auto reopened = openContainer();
  ASSERT_FALSE(reopened->status().isEphemeral) << reopened->status().failure.value_or("");
  auto notes = reopened->mainContext().fetch<Note>();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0]->word(), "kept");
}

}  // namespace
}  // namespace zorel::platform::testing
