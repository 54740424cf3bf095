// A small model and store file for the persistence layer's tests.
#pragma once

#include "platform/persistence/ModelContainer.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace zorel::platform::testing {

class Note : public PersistentModel {
 public:
  static const EntitySchema& entity() {
    static const EntitySchema schema{
        "Note",
        {{"id", ColumnType::text, false, true, Value{}},
         {"word", ColumnType::text},
         {"count", ColumnType::integer, false, false, Value{std::int64_t{0}}},
         {"note", ColumnType::text, true}}};
    return schema;
  }
  Note() : PersistentModel(entity()) {}
  static std::shared_ptr<Note> make(std::string id, std::string word, std::int64_t count,
                                    std::optional<std::string> note = std::nullopt) {
    auto n = std::make_shared<Note>();
    n->setId(std::move(id));
    n->setWord(std::move(word));
    n->setCount(count);
    n->setNote(std::move(note));
    return n;
  }
  std::string id() const { return textOf(value(0)); }
  std::string word() const { return textOf(value(1)); }
  std::int64_t count() const { return intOf(value(2)); }
  std::optional<std::string> note() const { return optionalTextOf(value(3)); }
  void setId(std::string v) { setValue(0, std::move(v)); }
  void setWord(std::string v) { setValue(1, std::move(v)); }
  void setCount(std::int64_t v) { setValue(2, v); }
  void setNote(std::optional<std::string> v) { setValue(3, toValue(v)); }
};

inline const std::vector<SchemaMigration>& noteMigrations() {
  static const std::vector<SchemaMigration> steps{
      {1, "CREATE TABLE Note (rowKey INTEGER PRIMARY KEY, id TEXT NOT NULL UNIQUE, word TEXT NOT NULL, "
          "count INTEGER NOT NULL, note TEXT) STRICT;"}};
  return steps;
}

inline constexpr std::int32_t kTestApplicationId = 0x54455354;

class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/zorel-persistence-XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string fileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::vector<std::string> idsOf(const std::vector<std::shared_ptr<Note>>& notes) {
  std::vector<std::string> ids;
  for (auto& n : notes) ids.push_back(n->id());
  return ids;
}

}  // namespace zorel::platform::testing
