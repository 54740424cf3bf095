#include "platform/persistence/internal/Sqlite.h"

namespace zorel::platform::sqlite {

std::string errorText(sqlite3* db, std::string_view doing) {
  std::string text(doing);
  text += ": ";
  text += db ? sqlite3_errmsg(db) : "no database";
  return text;
}

void exec(sqlite3* db, const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    throw PersistenceError(text);
  }
}

Statement prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                         &raw, nullptr) != SQLITE_OK) {
    throw PersistenceError(errorText(db, "preparing a statement"));
  }
  return Statement(raw);
}

void bind(sqlite3_stmt* s, int index, const Value& v) {
  int rc = SQLITE_OK;
  if (std::holds_alternative<std::monostate>(v)) {
    rc = sqlite3_bind_null(s, index);
  } else if (auto* i = std::get_if<std::int64_t>(&v)) {
    rc = sqlite3_bind_int64(s, index, *i);
  } else if (auto* d = std::get_if<double>(&v)) {
    rc = sqlite3_bind_double(s, index, *d);
  } else if (auto* t = std::get_if<std::string>(&v)) {
    rc = sqlite3_bind_text64(s, index, t->data(), t->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  } else {
    const auto& b = std::get<Blob>(v);
    rc = sqlite3_bind_blob64(s, index, b.data(), b.size(), SQLITE_TRANSIENT);
  }
  if (rc != SQLITE_OK) throw PersistenceError(errorText(sqlite3_db_handle(s), "binding a value"));
}

Value column(sqlite3_stmt* s, int index) {
  switch (sqlite3_column_type(s, index)) {
    case SQLITE_INTEGER: return std::int64_t{sqlite3_column_int64(s, index)};
    case SQLITE_FLOAT: return sqlite3_column_double(s, index);
    case SQLITE_TEXT: {
      auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, index));
      return std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s, index)));
    }
    case SQLITE_BLOB: {
      auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(s, index));
      return Blob(p, p + sqlite3_column_bytes(s, index));
    }
    default: return Value{};
  }
}

std::int64_t queryInteger(sqlite3* db, const std::string& sql) {
  auto s = prepare(db, sql);
  const int rc = sqlite3_step(s.get());
  if (rc == SQLITE_ROW) return sqlite3_column_int64(s.get(), 0);
  if (rc == SQLITE_DONE) return 0;
  throw PersistenceError(errorText(db, "reading " + sql));
}

}  // namespace zorel::platform::sqlite
