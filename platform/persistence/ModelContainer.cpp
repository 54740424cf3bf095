#include "platform/persistence/ModelContainer.h"

#include "platform/persistence/internal/Sqlite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zorel::platform {

struct ModelContainer::Handle {
  sqlite::Database db;
};

ModelContainer::~ModelContainer() {
  context_.reset();  // finalises its statements before the database closes
}

namespace {

// Creates every missing folder of `dir` with mode 0700. An existing entry is
// left as it is, folder or not.
void makeFolders(const std::filesystem::path& dir) {
  std::error_code ec;
  if (std::filesystem::exists(dir, ec)) {
    if (!std::filesystem::is_directory(dir, ec)) {
      throw PersistenceError(dir.string() + " is not a folder");
    }
    return;
  }
  if (dir.has_parent_path() && dir.parent_path() != dir) makeFolders(dir.parent_path());
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    throw PersistenceError("cannot create " + dir.string() + ": " + std::strerror(errno));
  }
}

// Creates the store file with mode 0600 when missing (SQLite gives its WAL
// and shared-memory files the same mode).
void makeFile(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    return;
  }
  if (errno != EEXIST) {
    throw PersistenceError("cannot create " + file.string() + ": " + std::strerror(errno));
  }
}

void migrate(sqlite3* db, const std::vector<SchemaMigration>& migrations, std::int32_t applicationId,
             std::int64_t from) {
  for (const auto& step : migrations) {
    if (step.version <= from) continue;
    sqlite::exec(db, "BEGIN IMMEDIATE");
    try {
      sqlite::exec(db, step.sql);
      if (from == 0) sqlite::exec(db, "PRAGMA application_id = " + std::to_string(applicationId));
      sqlite::exec(db, "PRAGMA user_version = " + std::to_string(step.version));
      sqlite::exec(db, "COMMIT");
    } catch (const PersistenceError& e) {
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      throw PersistenceError("schema step " + std::to_string(step.version) + " failed: " + e.what());
    }
    from = step.version;
  }
}

int latestVersion(const std::vector<SchemaMigration>& migrations) {
  int latest = 0;
  for (const auto& m : migrations) latest = std::max(latest, m.version);
  return latest;
}

sqlite::Database openDatabase(const std::string& name, int flags) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
  sqlite::Database db(raw);
  if (rc != SQLITE_OK) throw PersistenceError(sqlite::errorText(raw, "opening " + name));
  sqlite3_extended_result_codes(raw, 1);
  return db;
}

// Checks that the file is ours (or empty) and not newer, without writing to it.
// Returns the stored schema version.
std::int64_t inspect(sqlite3* db, const ModelContainer::Options& options) {
  std::int64_t appId = 0;
  std::int64_t version = 0;
  std::int64_t objects = 0;
  try {
    appId = sqlite::queryInteger(db, "PRAGMA application_id");
    version = sqlite::queryInteger(db, "PRAGMA user_version");
    objects = sqlite::queryInteger(db, "SELECT count(*) FROM sqlite_schema");
  } catch (const PersistenceError& e) {
    throw PersistenceError(std::string("the store file cannot be read: ") + e.what());
  }
  if (appId != options.applicationId && !(appId == 0 && objects == 0)) {
    throw PersistenceError("the store file belongs to another application");
  }
  if (version > latestVersion(options.migrations)) {
    throw PersistenceError("the store file was written by a newer version (schema " +
                           std::to_string(version) + ", this build knows " +
                           std::to_string(latestVersion(options.migrations)) + ")");
  }
  return version;
}

}  // namespace

std::unique_ptr<ModelContainer> ModelContainer::open(const Options& options) {
  std::unique_ptr<ModelContainer> c(new ModelContainer());
  try {
    makeFolders(options.file.parent_path());
    makeFile(options.file);
    auto db = openDatabase(options.file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    const auto version = inspect(db.get(), options);
    sqlite3_busy_timeout(db.get(), options.busyTimeoutMs);
    if (sqlite::queryInteger(db.get(), "SELECT count(*) FROM pragma_journal_mode WHERE journal_mode = 'wal'") == 0) {
      auto s = sqlite::prepare(db.get(), "PRAGMA journal_mode = WAL");
      if (sqlite3_step(s.get()) != SQLITE_ROW ||
          std::string(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0))) != "wal") {
        throw PersistenceError(sqlite::errorText(db.get(), "switching to write-ahead logging"));
      }
    }
    sqlite::exec(db.get(), "PRAGMA synchronous = NORMAL");
    migrate(db.get(), options.migrations, options.applicationId, version);
    c->handle_ = std::make_unique<Handle>(Handle{std::move(db)});
    c->context_ = std::make_unique<ModelContext>(c->handle_->db.get());
    return c;
  } catch (const PersistenceError& e) {
    return fallback(options.migrations, e.what(), options.file);
  }
}

std::unique_ptr<ModelContainer> ModelContainer::fallback(const std::vector<SchemaMigration>& migrations,
                                                         std::string failure,
                                                         std::optional<std::filesystem::path> file) {
  auto c = inMemory(migrations);
  c->status_.isEphemeral = true;
  c->status_.failure = std::move(failure);
  c->status_.issueDetectedAt = currentDate();
  c->status_.preservedStoreFile = std::move(file);
  return c;
}

std::unique_ptr<ModelContainer> ModelContainer::inMemory(const std::vector<SchemaMigration>& migrations) {
  std::unique_ptr<ModelContainer> c(new ModelContainer());
  auto db = openDatabase(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY |
                                         SQLITE_OPEN_NOMUTEX);
  // Our own schema on a fresh database: a failure here is a defect of the
  // migrations, reported to the caller rather than swallowed.
  migrate(db.get(), migrations, 0, 0);
  c->handle_ = std::make_unique<Handle>(Handle{std::move(db)});
  c->context_ = std::make_unique<ModelContext>(c->handle_->db.get());
  return c;
}

}  // namespace zorel::platform
