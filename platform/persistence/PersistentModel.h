// Base of every persistent model object: the property values of one row, the
// row key once saved, and the change marks the context saves from.
//
// A model class derives from it, passes its EntitySchema and offers typed
// getters and setters over value()/setValue():
//
//   class Note : public PersistentModel {
//    public:
//     static const EntitySchema& entity();
//     Note() : PersistentModel(entity()) {}
//     std::string text() const { return textOf(value(1)); }
//     void setText(std::string t) { setValue(1, std::move(t)); }
//   };
//
// Identity: one object per stored row within a context (the context's identity
// map), compared by address; two objects with equal values are different rows.
// A deleted object stays readable. Setters mark a change only when the value
// really changes.
//
// Main-thread-only, like the context that owns it.
#pragma once

#include "platform/persistence/EntitySchema.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zorel::platform {

class ModelContext;

class PersistentModel {
 public:
  enum class State { detached, inserted, persisted, deleted };

  explicit PersistentModel(const EntitySchema& schema);
  virtual ~PersistentModel() = default;
  PersistentModel(const PersistentModel&) = delete;
  PersistentModel& operator=(const PersistentModel&) = delete;

  const EntitySchema& schema() const { return *schema_; }
  const Value& value(std::size_t column) const { return values_[column]; }
  // 0 until the row has been written.
  std::int64_t rowKey() const { return rowKey_; }
  State state() const { return state_; }
  bool isDeleted() const { return state_ == State::deleted; }
  // Values changed since the last save (for a persisted object).
  bool hasChanges() const;

 protected:
  void setValue(std::size_t column, Value value);

 private:
  friend class ModelContext;
  const EntitySchema* schema_;
  std::vector<Value> values_;
  std::vector<bool> changed_;
  std::int64_t rowKey_ = 0;
  ModelContext* context_ = nullptr;
  State state_ = State::detached;
};

}  // namespace zorel::platform
