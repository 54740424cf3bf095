// Thin owners of SQLite handles for the persistence layer.
// Thread-compatible.
#pragma once

#include "platform/persistence/PersistenceError.h"
#include "platform/persistence/Value.h"

#include <sqlite3.h>

#include <memory>
#include <string>
#include <string_view>

namespace zorel::platform::sqlite {

struct DatabaseCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// The database's current error text, prefixed with what was being done.
std::string errorText(sqlite3* db, std::string_view doing);

// Runs statements without results; throws PersistenceError on failure.
void exec(sqlite3* db, const std::string& sql);
Statement prepare(sqlite3* db, const std::string& sql);
void bind(sqlite3_stmt* s, int index, const Value& v);
Value column(sqlite3_stmt* s, int index);
// A single integer result (a PRAGMA or a count); throws on failure.
std::int64_t queryInteger(sqlite3* db, const std::string& sql);

}  // namespace zorel::platform::sqlite
