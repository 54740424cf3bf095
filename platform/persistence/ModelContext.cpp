#include "platform/persistence/ModelContext.h"

#include "platform/persistence/internal/Sqlite.h"

#include <algorithm>
#include <unordered_set>

namespace zorel::platform {

namespace {

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

std::string selectList(const EntitySchema& schema) {
  std::string s = "rowid";
  for (const auto& c : schema.columns) s += ", " + quoted(c.name);
  return s;
}

// A value no real row holds, used while unique values move between rows.
Value placeholderFor(std::int64_t rowKey) { return std::string("\x01moving:") + std::to_string(rowKey); }

}  // namespace

ModelContext::ModelContext(sqlite3* db) : db_(db) {}

ModelContext::~ModelContext() {
  for (auto& [sql, s] : statements_) sqlite3_finalize(s);
  // Objects outliving the context keep their values but no longer report to it.
  auto detach = [](PersistentModel& o) { o.context_ = nullptr; };
  for (auto& [schema, map] : identity_) {
    for (auto& [key, weak] : map) {
      if (auto o = weak.lock()) detach(*o);
    }
  }
  for (auto& o : inserted_) detach(*o);
}

sqlite3_stmt* ModelContext::statement(const std::string& sql) {
  auto it = statements_.find(sql);
  if (it != statements_.end()) {
    sqlite3_reset(it->second);
    sqlite3_clear_bindings(it->second);
    return it->second;
  }
  auto owned = sqlite::prepare(db_, sql);
  auto* raw = owned.release();
  statements_.emplace(sql, raw);
  return raw;
}

bool ModelContext::hasChanges() const {
  return !inserted_.empty() || !changed_.empty() || !deleted_.empty();
}

bool ModelContext::hasPendingChanges(const EntitySchema& schema) const {
  auto same = [&](const std::shared_ptr<PersistentModel>& o) { return &o->schema() == &schema; };
  return std::any_of(inserted_.begin(), inserted_.end(), same) ||
         std::any_of(deleted_.begin(), deleted_.end(), same) ||
         std::any_of(changed_.begin(), changed_.end(), [&](const auto& kv) { return same(kv.second); });
}

void ModelContext::noteChanged(PersistentModel& object) {
  if (changed_.count(&object)) return;
  auto& map = identity_[&object.schema()];
  auto it = map.find(object.rowKey_);
  if (it == map.end()) return;
  if (auto strong = it->second.lock()) changed_.emplace(&object, std::move(strong));
}

std::vector<std::shared_ptr<PersistentModel>> ModelContext::fetchObjects(const EntitySchema& schema,
                                                                         const Predicate& predicate,
                                                                         const Factory& make) {
  std::vector<Value> bindings;
  const std::string where = predicate.sql(schema, bindings);
  auto* s = statement("SELECT " + selectList(schema) + " FROM " + quoted(schema.table) +
                      " WHERE " + where + " ORDER BY rowid");
  for (std::size_t i = 0; i < bindings.size(); ++i) sqlite::bind(s, static_cast<int>(i + 1), bindings[i]);

  auto& map = identity_[&schema];
  std::vector<std::shared_ptr<PersistentModel>> persisted;
  // Only needed to add changed rows SQL did not find.
  const bool anyChanged = std::any_of(changed_.begin(), changed_.end(),
                                      [&](const auto& kv) { return &kv.second->schema() == &schema; });
  std::unordered_set<const PersistentModel*> seen;
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    const std::int64_t key = sqlite3_column_int64(s, 0);
    auto [it, fresh] = map.try_emplace(key);
    std::shared_ptr<PersistentModel> object = fresh ? nullptr : it->second.lock();
    if (!object) {
      object = make();
      for (std::size_t c = 0; c < schema.columns.size(); ++c) {
        object->values_[c] = sqlite::column(s, static_cast<int>(c + 1));
      }
      object->rowKey_ = key;
      object->context_ = this;
      object->state_ = PersistentModel::State::persisted;
      it->second = object;
    }
    if (anyChanged) seen.insert(object.get());
    if (object->isDeleted()) continue;
    if (object->hasChanges() && !predicate.matches(*object)) continue;
    persisted.push_back(std::move(object));
  }
  sqlite3_reset(s);
  if (rc != SQLITE_DONE) throw PersistenceError(sqlite::errorText(db_, "fetching " + schema.table));

  // Changed rows that SQL did not find (their stored values do not match).
  if (anyChanged) {
    bool added = false;
    for (auto& [raw, object] : changed_) {
      if (&object->schema() != &schema || seen.count(raw) || object->isDeleted()) continue;
      if (predicate.matches(*object)) {
        persisted.push_back(object);
        added = true;
      }
    }
    if (added) {
      std::sort(persisted.begin(), persisted.end(),
                [](const auto& a, const auto& b) { return a->rowKey_ < b->rowKey_; });
    }
  }
  for (auto& object : inserted_) {
    if (&object->schema() == &schema && predicate.matches(*object)) persisted.push_back(object);
  }
  return persisted;
}

std::int64_t ModelContext::countObjects(const EntitySchema& schema, const Predicate& predicate,
                                        const Factory& make) {
  if (hasPendingChanges(schema)) {
    return static_cast<std::int64_t>(fetchObjects(schema, predicate, make).size());
  }
  std::vector<Value> bindings;
  auto* s = statement("SELECT count(*) FROM " + quoted(schema.table) + " WHERE " +
                      predicate.sql(schema, bindings));
  for (std::size_t i = 0; i < bindings.size(); ++i) sqlite::bind(s, static_cast<int>(i + 1), bindings[i]);
  const int rc = sqlite3_step(s);
  const std::int64_t n = rc == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
  sqlite3_reset(s);
  if (rc != SQLITE_ROW) throw PersistenceError(sqlite::errorText(db_, "counting " + schema.table));
  return n;
}

void ModelContext::insert(const std::shared_ptr<PersistentModel>& object) {
  if (!object) return;
  switch (object->state_) {
    case PersistentModel::State::detached:
      object->context_ = this;
      object->state_ = PersistentModel::State::inserted;
      inserted_.push_back(object);
      return;
    case PersistentModel::State::deleted: {
      // Re-inserting an object whose deletion is not saved yet keeps its row.
      auto it = std::find(deleted_.begin(), deleted_.end(), object);
      if (it != deleted_.end() && object->context_ == this) {
        deleted_.erase(it);
        object->state_ = PersistentModel::State::persisted;
        if (object->hasChanges()) changed_.emplace(object.get(), object);
      }
      return;
    }
    case PersistentModel::State::inserted:
    case PersistentModel::State::persisted: return;
  }
}

void ModelContext::remove(const std::shared_ptr<PersistentModel>& object) {
  if (!object || object->context_ != this) return;
  switch (object->state_) {
    case PersistentModel::State::inserted:
      inserted_.erase(std::remove(inserted_.begin(), inserted_.end(), object), inserted_.end());
      object->state_ = PersistentModel::State::deleted;
      object->context_ = nullptr;
      return;
    case PersistentModel::State::persisted:
      changed_.erase(object.get());
      object->state_ = PersistentModel::State::deleted;
      deleted_.push_back(object);
      return;
    case PersistentModel::State::detached:
    case PersistentModel::State::deleted: return;
  }
}

void ModelContext::run(sqlite3_stmt* s, std::size_t& written) {
  const int rc = sqlite3_step(s);
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
    sqlite3_reset(s);
    throw PersistenceError(sqlite::errorText(db_, "saving"));
  }
  sqlite3_reset(s);
  ++written;
  if (writeHook_) writeHook_(written);
}

void ModelContext::writePending(std::vector<std::int64_t>& insertedKeys,
                                std::vector<std::pair<const EntitySchema*, std::int64_t>>& displaced,
                                std::vector<std::size_t>& displacedInserts) {
  std::size_t written = 0;
  for (const auto& object : deleted_) {
    auto* s = statement("DELETE FROM " + quoted(object->schema().table) + " WHERE rowid = ?");
    sqlite::bind(s, 1, object->rowKey_);
    run(s, written);
  }

  std::vector<PersistentModel*> changed;
  changed.reserve(changed_.size());
  for (auto& [raw, object] : changed_) changed.push_back(raw);
  std::sort(changed.begin(), changed.end(), [](const PersistentModel* a, const PersistentModel* b) {
    if (a->schema().table != b->schema().table) return a->schema().table < b->schema().table;
    return a->rowKey_ < b->rowKey_;
  });

  auto uniqueChanged = [](const PersistentModel& o) {
    std::vector<std::size_t> cols;
    for (std::size_t c = 0; c < o.schema().columns.size(); ++c) {
      if (o.changed_[c] && o.schema().columns[c].unique) cols.push_back(c);
    }
    return cols;
  };
  // Removes any other row holding the unique value the object is about to take.
  auto displace = [&](const PersistentModel& o, std::size_t c, std::int64_t ownKey) {
    const auto& schema = o.schema();
    auto* s = statement("DELETE FROM " + quoted(schema.table) + " WHERE " +
                        quoted(schema.columns[c].name) + " = ? AND rowid <> ? RETURNING rowid");
    sqlite::bind(s, 1, o.values_[c]);
    sqlite::bind(s, 2, ownKey);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      const std::int64_t key = sqlite3_column_int64(s, 0);
      // A row inserted earlier in this save is told apart from a stored one.
      auto earlier = std::find(insertedKeys.begin(), insertedKeys.end(), key);
      if (earlier != insertedKeys.end()) {
        displacedInserts.push_back(static_cast<std::size_t>(earlier - insertedKeys.begin()));
      } else {
        displaced.emplace_back(&schema, key);
      }
    }
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) throw PersistenceError(sqlite::errorText(db_, "saving"));
    ++written;
    if (writeHook_) writeHook_(written);
  };

  // Step one of a rename: park moving unique values on placeholders.
  for (auto* o : changed) {
    for (auto c : uniqueChanged(*o)) {
      auto* s = statement("UPDATE " + quoted(o->schema().table) + " SET " +
                          quoted(o->schema().columns[c].name) + " = ? WHERE rowid = ?");
      sqlite::bind(s, 1, placeholderFor(o->rowKey_));
      sqlite::bind(s, 2, o->rowKey_);
      run(s, written);
    }
  }
  // Step two: the final values.
  for (auto* o : changed) {
    for (auto c : uniqueChanged(*o)) displace(*o, c, o->rowKey_);
    std::string sql = "UPDATE " + quoted(o->schema().table) + " SET ";
    std::vector<const Value*> values;
    for (std::size_t c = 0; c < o->schema().columns.size(); ++c) {
      if (!o->changed_[c]) continue;
      if (!values.empty()) sql += ", ";
      sql += quoted(o->schema().columns[c].name) + " = ?";
      values.push_back(&o->values_[c]);
    }
    sql += " WHERE rowid = ?";
    auto* s = statement(sql);
    int i = 1;
    for (auto* v : values) sqlite::bind(s, i++, *v);
    sqlite::bind(s, i, o->rowKey_);
    run(s, written);
  }

  for (const auto& o : inserted_) {
    const auto& schema = o->schema();
    for (std::size_t c = 0; c < schema.columns.size(); ++c) {
      if (schema.columns[c].unique) displace(*o, c, 0);
    }
    std::string names, marks;
    for (std::size_t c = 0; c < schema.columns.size(); ++c) {
      names += (c ? ", " : "") + quoted(schema.columns[c].name);
      marks += c ? ", ?" : "?";
    }
    auto* s = statement("INSERT INTO " + quoted(schema.table) + " (" + names + ") VALUES (" + marks + ")");
    for (std::size_t c = 0; c < schema.columns.size(); ++c) sqlite::bind(s, static_cast<int>(c + 1), o->values_[c]);
    run(s, written);
    insertedKeys.push_back(sqlite3_last_insert_rowid(db_));
  }
}

void ModelContext::save() {
  if (!hasChanges()) return;
  try {
    sqlite::exec(db_, "BEGIN IMMEDIATE");
  } catch (const PersistenceError& e) {
    throw PersistenceError(std::string("could not start writing: ") + e.what());
  }
  std::vector<std::int64_t> insertedKeys;
  std::vector<std::pair<const EntitySchema*, std::int64_t>> displaced;
  std::vector<std::size_t> displacedInserts;
  try {
    writePending(insertedKeys, displaced, displacedInserts);
    sqlite::exec(db_, "COMMIT");
  } catch (const PersistenceError&) {
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }

  // Committed: bring the objects in line with the file.
  for (auto& o : deleted_) {
    identity_[&o->schema()].erase(o->rowKey_);
    o->context_ = nullptr;
  }
  deleted_.clear();
  for (auto& [raw, o] : changed_) std::fill(o->changed_.begin(), o->changed_.end(), false);
  changed_.clear();
  // Stored rows another row's unique value replaced (before new keys are
  // entered: SQLite may hand a freed key to an insert).
  for (auto& [schema, key] : displaced) {
    auto& map = identity_[schema];
    auto it = map.find(key);
    if (it == map.end()) continue;
    if (auto o = it->second.lock()) {
      o->state_ = PersistentModel::State::deleted;
      o->context_ = nullptr;
    }
    map.erase(it);
  }
  for (std::size_t i = 0; i < inserted_.size(); ++i) {
    auto& o = inserted_[i];
    if (std::find(displacedInserts.begin(), displacedInserts.end(), i) != displacedInserts.end()) {
      o->state_ = PersistentModel::State::deleted;
      o->context_ = nullptr;
      continue;
    }
    o->rowKey_ = insertedKeys[i];
    o->state_ = PersistentModel::State::persisted;
    identity_[&o->schema()][o->rowKey_] = o;
  }
  inserted_.clear();
}

}  // namespace zorel::platform
