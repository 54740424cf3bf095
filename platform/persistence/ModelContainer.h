// A persistent-model container: one SQLite file with its schema brought up to
// date, and the main context every store works through. When the file cannot
// be used the container runs on an in-memory database with the same schema,
// says why in status(), and leaves the file exactly as it found it.
//
//   auto container = ModelContainer::open({.file = path, .applicationId = id, .migrations = steps});
//   if (container->status().isEphemeral) show(*container->status().failure);
//   auto& context = container->mainContext();
//
// The file: folder made 0700 and file 0600 when this creates them, WAL
// journal, synchronous=NORMAL, `application_id` marking it as ours and the
// schema version in `user_version`. Migration N runs in one transaction with
// the version update, in order, from the stored version up. A file of another
// application, one written by a newer schema, or one that is not a database
// is never written to.
//
// Main-thread-only.
#pragma once

#include "platform/persistence/ModelContext.h"
#include "platform/persistence/Value.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zorel::platform {

struct SchemaMigration {
  int version = 0;   // 1, 2, ...: the schema version after this step
  std::string sql;   // statements run inside the step's transaction
};

struct StoreStatus {
  // True when the models live in memory only, for the rest of the process.
  bool isEphemeral = false;
  // Why the file could not be used.
  std::optional<std::string> failure;
  std::optional<Date> issueDetectedAt;
  // The file that was left untouched, when its place was known.
  std::optional<std::filesystem::path> preservedStoreFile;
};

class ModelContainer {
 public:
  struct Options {
    std::filesystem::path file;
    std::int32_t applicationId = 0;
    std::vector<SchemaMigration> migrations;  // by ascending version
    // How long a write waits for another connection's lock before failing.
    int busyTimeoutMs = 250;
  };

  // Never fails: falls back to memory and records why.
  static std::unique_ptr<ModelContainer> open(const Options& options);
  // A container in memory only (tests, previews); not ephemeral by failure.
  static std::unique_ptr<ModelContainer> inMemory(const std::vector<SchemaMigration>& migrations);
  // The in-memory stand-in for a file that could not be used, with the reason.
  static std::unique_ptr<ModelContainer> fallback(const std::vector<SchemaMigration>& migrations,
                                                  std::string failure,
                                                  std::optional<std::filesystem::path> file);

  ~ModelContainer();
  ModelContainer(const ModelContainer&) = delete;
  ModelContainer& operator=(const ModelContainer&) = delete;

  ModelContext& mainContext() { return *context_; }
  const StoreStatus& status() const { return status_; }

 private:
  ModelContainer() = default;
  struct Handle;
  std::unique_ptr<Handle> handle_;
  std::unique_ptr<ModelContext> context_;
  StoreStatus status_;
};

}  // namespace zorel::platform
