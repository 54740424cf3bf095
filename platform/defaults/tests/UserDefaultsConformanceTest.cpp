// Runs the same behaviour checks against every UserDefaults implementation.
#include "platform/defaults/InMemoryUserDefaults.h"
#include "platform/defaults/JsonFileUserDefaults.h"
#include "platform/log/RecordingLogSink.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <memory>
#include <thread>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace zorel::platform {
namespace {

struct TempFolder {
  std::filesystem::path path;
  TempFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zorel-defaults-XXXXXX").string();
    path = ::mkdtemp(tmpl.data());
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

class UserDefaultsConformance : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "memory") {
      defaults_ = std::make_unique<InMemoryUserDefaults>();
    } else {
      folder_ = std::make_unique<TempFolder>();
      defaults_ = std::make_unique<JsonFileUserDefaults>(folder_->path, "zorel");
    }
  }
  // For the file store: a fresh instance over the same file, as after a restart.
  UserDefaults& reopened() {
    if (GetParam() == "memory") return *defaults_;
    reopened_ = std::make_unique<JsonFileUserDefaults>(folder_->path, "zorel");
    return *reopened_;
  }

  std::unique_ptr<TempFolder> folder_;
  std::unique_ptr<UserDefaults> defaults_;
  std::unique_ptr<UserDefaults> reopened_;
};

TEST_P(UserDefaultsConformance, ValuesKeepTheirKindAcrossStoreAndReload) {
  auto& d = *defaults_;
  DefaultsDictionary nested{{"a", DefaultsValue(1)}, {"$date", DefaultsValue("not a date")}};
  d.set("bool", true);
  d.set("int", std::int64_t{-42});
  d.set("double", 3.0);
  d.set("string", "hello ✓");
  d.set("data", DefaultsValue(DefaultsData{0, 1, 2, 250, 255}));
  d.set("date", DefaultsValue(DefaultsDate{789.5}));
  d.set("array", DefaultsValue(std::vector<std::string>{"x", "y"}));
  d.set("dict", DefaultsValue(nested));

  auto& r = reopened();
  EXPECT_EQ(r.boolValue("bool"), true);
  EXPECT_EQ(r.integerValue("int"), -42);
  EXPECT_EQ(r.object("double")->kind(), DefaultsValue::Kind::real);
  EXPECT_EQ(r.doubleValue("double"), 3.0);
  EXPECT_EQ(r.stringValue("string"), "hello ✓");
  EXPECT_EQ(r.dataValue("data"), (DefaultsData{0, 1, 2, 250, 255}));
  EXPECT_EQ(r.dateValue("date")->secondsSinceReferenceDate, 789.5);
  EXPECT_EQ(r.stringArrayValue("array"), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(r.dictionaryValue("dict"), nested);
  EXPECT_EQ(r.keys(), (std::vector<std::string>{"array", "bool", "data", "date", "dict",
                                                "double", "int", "string"}));
}

TEST_P(UserDefaultsConformance, WrongKindReadsAsAbsentAndFallbackApplies) {
  auto& d = *defaults_;
  d.set("flag", "true");
  d.set("number", "12");
  d.set("text", true);
  d.set("list", DefaultsValue(DefaultsArray{DefaultsValue("a"), DefaultsValue(1)}));
  EXPECT_EQ(d.boolValue("flag"), std::nullopt);
  EXPECT_TRUE(d.boolOr("flag", true));
  EXPECT_FALSE(d.boolOr("flag", false));
  EXPECT_EQ(d.integerValue("number"), std::nullopt);
  EXPECT_EQ(d.integerOr("number", 7), 7);
  EXPECT_EQ(d.stringValue("text"), std::nullopt);
  EXPECT_EQ(d.stringOr("text", "dflt"), "dflt");
  EXPECT_EQ(d.stringArrayValue("list"), std::nullopt);
  EXPECT_TRUE(d.arrayValue("list").has_value());
  EXPECT_EQ(d.dataValue("text"), std::nullopt);
  EXPECT_EQ(d.dateValue("number"), std::nullopt);
  EXPECT_EQ(d.boolValue("missing"), std::nullopt);
}

TEST_P(UserDefaultsConformance, RemoveAndOverwrite) {
  auto& d = *defaults_;
  d.set("k", 1);
  d.set("k", "now a string");
  EXPECT_EQ(d.stringValue("k"), "now a string");
  d.remove("k");
  EXPECT_FALSE(d.contains("k"));
  d.remove("never-set");
  EXPECT_FALSE(reopened().contains("k"));
}

TEST_P(UserDefaultsConformance, ObserversHearEveryChangeUntilRemoved) {
  auto& d = *defaults_;
  std::vector<std::string> seen;
  auto id = d.addObserver([&](const std::string& key) { seen.push_back(key); });
  d.set("a", 1);
  d.set("a", 1);
  d.remove("a");
  d.removeObserver(id);
  d.set("b", 2);
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "a", "a"}));
}

TEST_P(UserDefaultsConformance, ObserverMayWriteTheStore) {
  auto& d = *defaults_;
  d.addObserver([&](const std::string& key) {
    if (key == "trigger") d.set("echo", d.integerOr("trigger", 0) * 2);
  });
  d.set("trigger", 21);
  EXPECT_EQ(d.integerValue("echo"), 42);
}

TEST_P(UserDefaultsConformance, DataAsTextRoundTrip) {
  auto& d = *defaults_;
  d.setData("json", R"({"keyCode":63,"modifierFlags":0})");
  EXPECT_EQ(reopened().dataAsText("json"), R"({"keyCode":63,"modifierFlags":0})");
  d.set("str", "x");
  EXPECT_EQ(d.dataAsText("str"), std::nullopt);
}

TEST_P(UserDefaultsConformance, ConcurrentWritersAndReadersLoseNothing) {
  auto& d = *defaults_;
  std::atomic<int> notified{0};
  d.addObserver([&](const std::string&) { notified.fetch_add(1); });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&d, t] {
      for (int i = 0; i < 50; ++i) {
        d.set("k" + std::to_string(t) + "-" + std::to_string(i), std::int64_t{i});
        (void)d.integerValue("k0-0");
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(notified.load(), 200);
  auto& r = reopened();
  EXPECT_EQ(r.keys().size(), 200u);
  EXPECT_EQ(r.integerValue("k3-49"), 49);
}

INSTANTIATE_TEST_SUITE_P(Implementations, UserDefaultsConformance,
                         ::testing::Values("memory", "jsonfile"),
                         [](const auto& info) { return info.param; });

// File-specific behaviour.

TEST(JsonFileUserDefaults, SuiteNamesMapToTheirOwnFiles) {
  TempFolder folder;
  JsonFileUserDefaults standard(folder.path, "zorel");
  JsonFileUserDefaults globe(folder.path, "com.tolqa.zorel.globe-key");
  standard.set("a", 1);
  globe.set("holders", DefaultsValue(std::vector<std::string>{"p1"}));
  EXPECT_TRUE(std::filesystem::exists(folder.path / "zorel.json"));
  EXPECT_TRUE(std::filesystem::exists(folder.path / "com.tolqa.zorel.globe-key.json"));
  EXPECT_FALSE(standard.contains("holders"));
  EXPECT_FALSE(globe.contains("a"));
}

TEST(JsonFileUserDefaults, StoredFormIsPlainJsonWithTaggedDataAndDates) {
  TempFolder folder;
  JsonFileUserDefaults d(folder.path, "zorel");
  d.set("flag", false);
  d.set("when", DefaultsValue(DefaultsDate{1.5}));
  d.setData("blob", "hi");
  std::ifstream in(folder.path / "zorel.json");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find(R"("flag": false)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("$date": 1.5)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("$data": "aGk=")"), std::string::npos) << text;
}

TEST(JsonFileUserDefaults, CorruptFileIsKeptAsideAndStoreStartsEmpty) {
  const std::string unreadable[] = {
      "{ this is not json",
      "[1, 2]",
      "{\"a\": 1} trailing",
      "{\"a\": 01}",
      "{\"a\": \"\\q\"}",
      // 5,000 levels in about 10 KB: once decoded recursively until the stack overflowed.
      "{\"deep\": " + std::string(5000, '[') + std::string(5000, ']') + "}",
  };
  for (const auto& text : unreadable) {
    TempFolder folder;
    {
      std::ofstream out(folder.path / "zorel.json");
      out << text;
    }
    JsonFileUserDefaults d(folder.path, "zorel");
    EXPECT_TRUE(d.keys().empty()) << text.substr(0, 40);
    EXPECT_TRUE(std::filesystem::exists(folder.path / "zorel.json.corrupt")) << text.substr(0, 40);
    d.set("a", 1);
    JsonFileUserDefaults again(folder.path, "zorel");
    EXPECT_EQ(again.integerValue("a"), 1);
  }
}

TEST(JsonFileUserDefaults, OneUnreadableValueDropsOnlyItsEntry) {
  auto sink = std::make_shared<RecordingLogSink>();
  ScopedProcessLogSink scoped(sink);
  TempFolder folder;
  {
    std::ofstream out(folder.path / "zorel.json", std::ios::binary);
    out << R"({"kept": 1, "tooLarge": 1e400, "badData": {"$data": 5}, "notBase64": {"$data": "a!=="},)"
        << R"( "nested": {"x": [1, -1e999]}, "badDate": {"$date": "soon"}, "nothing": null,)"
        << "\"notUtf8\": \"caf\xe9\", \"also\": {\"$date\": 12.5}}";
  }
  JsonFileUserDefaults d(folder.path, "zorel");
  EXPECT_EQ(d.keys(), (std::vector<std::string>{"also", "kept"}));
  EXPECT_EQ(d.integerValue("kept"), 1);
  EXPECT_EQ(d.dateValue("also")->secondsSinceReferenceDate, 12.5);
  EXPECT_FALSE(std::filesystem::exists(folder.path / "zorel.json.corrupt"));
  std::string logged;
  for (const auto& r : sink->records("com.tolqa.zorel2", "UserDefaults")) logged += r.message + "\n";
  for (const char* key : {"tooLarge", "badData", "notBase64", "nested", "badDate", "nothing", "notUtf8"})
    EXPECT_NE(logged.find(std::string("\"") + key + "\""), std::string::npos) << key << "\n" << logged;
  // The values themselves never reach the log.
  for (const char* value : {"1e400", "1e999", "a!==", "soon", "caf"}) EXPECT_EQ(logged.find(value), std::string::npos) << value;
  // The next save writes the readable entries back.
  d.set("added", true);
  JsonFileUserDefaults again(folder.path, "zorel");
  EXPECT_EQ(again.keys(), (std::vector<std::string>{"added", "also", "kept"}));
}

TEST(JsonFileUserDefaults, FailedSaveKeepsOldFileAndReportsError) {
  TempFolder folder;
  JsonFileUserDefaults d(folder.path, "zorel");
  d.set("a", 1);
  // A file-size limit makes the next write fail (for root too); the signal it
  // raises is ignored so the write reports EFBIG instead.
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  d.set("a", std::string(200, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_TRUE(d.lastPersistenceError().has_value());
  EXPECT_EQ(d.stringValue("a"), std::string(200, 'x'));  // kept in memory for this run
  JsonFileUserDefaults again(folder.path, "zorel");
  EXPECT_EQ(again.integerValue("a"), 1);
  d.set("b", 2);
  EXPECT_FALSE(d.lastPersistenceError().has_value());
}

TEST(JsonFileUserDefaults, FailedRenameLeavesNoTemporaryFileBehind) {
  TempFolder folder;
  JsonFileUserDefaults d(folder.path, "zorel");
  // A non-empty folder where the file should go makes the final rename fail,
  // also for root.
  std::filesystem::create_directories(folder.path / "zorel.json" / "keep");
  d.set("a", 1);
  ASSERT_TRUE(d.lastPersistenceError().has_value());
  EXPECT_NE(d.lastPersistenceError()->find("zorel.json"), std::string::npos);
  EXPECT_EQ(d.integerValue("a"), 1);
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder.path)) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1);  // only the folder in the way
  EXPECT_TRUE(std::filesystem::exists(folder.path / "zorel.json" / "keep"));
}

TEST(JsonFileUserDefaults, SynchronizeSeesAnotherWriterAndNotifies) {
  TempFolder folder;
  JsonFileUserDefaults mine(folder.path, "suite");
  JsonFileUserDefaults theirs(folder.path, "suite");
  std::vector<std::string> seen;
  mine.addObserver([&](const std::string& k) { seen.push_back(k); });
  theirs.set("holders", 3);
  EXPECT_FALSE(mine.contains("holders"));
  EXPECT_TRUE(mine.synchronize());
  EXPECT_EQ(mine.integerValue("holders"), 3);
  EXPECT_EQ(seen, std::vector<std::string>{"holders"});
}

TEST(JsonFileUserDefaults, TwoWritersOfOneSuiteKeepEachOthersKeys) {
  TempFolder folder;
  JsonFileUserDefaults first(folder.path, "zorel");
  JsonFileUserDefaults second(folder.path, "zorel");  // another running copy
  first.set("a", 1);
  second.set("b", 2);
  first.set("c", 3);
  second.remove("a");
  JsonFileUserDefaults reader(folder.path, "zorel");
  EXPECT_EQ(reader.keys(), (std::vector<std::string>{"b", "c"}));
  // Each writer has taken in the other's keys as it wrote.
  EXPECT_EQ(first.integerValue("b"), 2);
  EXPECT_EQ(second.integerValue("c"), 3);
}

TEST(JsonFileUserDefaults, DefaultFolderFollowsXdgConfigHome) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  std::string saved = old ? old : "";
  ::setenv("XDG_CONFIG_HOME", "/some/config", 1);
  EXPECT_EQ(JsonFileUserDefaults::defaultFolder(), std::filesystem::path("/some/config/zorel"));
  ::setenv("XDG_CONFIG_HOME", "relative/path", 1);  // not absolute: ignored, as XDG says
  ::setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(JsonFileUserDefaults::defaultFolder(),
            std::filesystem::path("/home/someone/.config/zorel"));
  if (old) ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1); else ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace zorel::platform
