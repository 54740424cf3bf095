// The context through which models are fetched, inserted, deleted and saved:
// the in-memory side of one SQLite connection.
//
//   auto entries = context.fetch<DictionaryEntry>(Predicate::equal("word", toValue("Zorel")));
//   auto e = std::make_shared<DictionaryEntry>();  e->setWord("Zorel");  ...
//   context.insert(e);
//   context.save();                 // throws PersistenceError; the changes stay pending
//
// - Identity map: within a context each stored row is one object; a second
//   fetch returns the same object, with any unsaved values it holds.
// - Fetches see unsaved changes: the rows SQL finds, plus changed objects that
//   now match, less deleted ones, each filtered again in memory; then the
//   inserted objects that match. Order: row key, then new objects as inserted.
// - save() writes every pending change in one BEGIN IMMEDIATE transaction:
//   deletions, then changes, then insertions. On failure it rolls back, keeps
//   every change pending and throws; the next save writes them again.
// - Unique properties: a change or an insert that takes a unique value another
//   row holds replaces that row (the other object becomes deleted), so one
//   conflict never fails every later save. Renaming unique values goes in two
//   steps, so rows may swap or pass on their values within one save.
//
// Main-thread-only (thread-compatible: one thread at a time, never shared).
#pragma once

#include "platform/persistence/PersistenceError.h"
#include "platform/persistence/PersistentModel.h"
#include "platform/persistence/Predicate.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace zorel::platform {

class ModelContext {
 public:
  // db: borrowed; the container that owns both keeps it open longer.
  explicit ModelContext(sqlite3* db);
  ~ModelContext();
  ModelContext(const ModelContext&) = delete;
  ModelContext& operator=(const ModelContext&) = delete;

  // T: a PersistentModel with `static const EntitySchema& entity()` and a
  // default constructor. Throws PersistenceError when the database cannot be
  // read, PredicateError for a predicate on an unknown property.
  template <typename T>
  std::vector<std::shared_ptr<T>> fetch(const Predicate& predicate = Predicate::all()) {
    auto objects = fetchObjects(T::entity(), predicate, [] { return std::make_shared<T>(); });
    std::vector<std::shared_ptr<T>> out;
    out.reserve(objects.size());
    for (auto& o : objects) out.push_back(std::static_pointer_cast<T>(std::move(o)));
    return out;
  }
  template <typename T>
  std::int64_t fetchCount(const Predicate& predicate = Predicate::all()) {
    return countObjects(T::entity(), predicate, [] { return std::make_shared<T>(); });
  }

  // Adds a new object (nothing when it already belongs to this context).
  void insert(const std::shared_ptr<PersistentModel>& object);
  // Marks an object deleted; it stays readable. A new object is just dropped.
  void remove(const std::shared_ptr<PersistentModel>& object);

  bool hasChanges() const;
  void save();

  // Fault injection for tests: called after every statement a save writes,
  // with the number written so far in that save.
  using WriteHook = std::function<void(std::size_t statementsWritten)>;
  void setWriteHookForTesting(WriteHook hook) { writeHook_ = std::move(hook); }

 private:
  friend class PersistentModel;
  using Factory = std::function<std::shared_ptr<PersistentModel>()>;
  using IdentityMap = std::unordered_map<std::int64_t, std::weak_ptr<PersistentModel>>;

  std::vector<std::shared_ptr<PersistentModel>> fetchObjects(const EntitySchema& schema,
                                                             const Predicate& predicate,
                                                             const Factory& make);
  std::int64_t countObjects(const EntitySchema& schema, const Predicate& predicate,
                            const Factory& make);
  bool hasPendingChanges(const EntitySchema& schema) const;
  void noteChanged(PersistentModel& object);
  sqlite3_stmt* statement(const std::string& sql);
  void run(sqlite3_stmt* s, std::size_t& written);
  void writePending(std::vector<std::int64_t>& insertedKeys,
                    std::vector<std::pair<const EntitySchema*, std::int64_t>>& displaced,
                    std::vector<std::size_t>& displacedInserts);

  sqlite3* db_;
  std::map<std::string, sqlite3_stmt*> statements_;
  std::unordered_map<const EntitySchema*, IdentityMap> identity_;
  std::vector<std::shared_ptr<PersistentModel>> inserted_;
  std::unordered_map<PersistentModel*, std::shared_ptr<PersistentModel>> changed_;
  std::vector<std::shared_ptr<PersistentModel>> deleted_;
  WriteHook writeHook_;
};

}  // namespace zorel::platform
