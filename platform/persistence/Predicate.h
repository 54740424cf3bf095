// A filter on one model type's stored properties, as an expression tree that
// is both compiled to SQL (values only ever as `?` bindings) and evaluated in
// memory on objects with unsaved changes, with SQL's meaning in both places:
// comparisons with NULL are unknown, and unknown counts as no match.
//
//   auto p = Predicate::equal("word", toValue(word)) && Predicate::equal("sourceRawValue", toValue("auto"));
//   auto rows = context.fetch<DictionaryEntry>(p);
//
// Text compares byte-wise (SQLite's BINARY collation); integers and doubles
// compare as numbers.
//
// Thread-compatible value type.
#pragma once

#include "platform/persistence/EntitySchema.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zorel::platform {

class PersistentModel;

// A predicate names a property the schema does not have.
class PredicateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Predicate {
 public:
  enum class Op { all, equal, notEqual, less, lessOrEqual, greater, greaterOrEqual, isNull,
                  isNotNull, contains, conjunction, disjunction, negation };

  // Matches every row.
  Predicate() = default;
  static Predicate all() { return {}; }
  static Predicate equal(std::string column, Value v) { return compare(Op::equal, std::move(column), std::move(v)); }
  static Predicate notEqual(std::string column, Value v) { return compare(Op::notEqual, std::move(column), std::move(v)); }
  static Predicate less(std::string column, Value v) { return compare(Op::less, std::move(column), std::move(v)); }
  static Predicate lessOrEqual(std::string column, Value v) { return compare(Op::lessOrEqual, std::move(column), std::move(v)); }
  static Predicate greater(std::string column, Value v) { return compare(Op::greater, std::move(column), std::move(v)); }
  static Predicate greaterOrEqual(std::string column, Value v) { return compare(Op::greaterOrEqual, std::move(column), std::move(v)); }
  // A text property holding `part` (byte-wise, as SQL's instr()); the empty
  // part is in every text. NULL is unknown, as with the comparisons.
  static Predicate contains(std::string column, std::string part) {
    return compare(Op::contains, std::move(column), Value{std::move(part)});
  }
  static Predicate isNull(std::string column);
  static Predicate isNotNull(std::string column);

  friend Predicate operator&&(Predicate a, Predicate b);
  friend Predicate operator||(Predicate a, Predicate b);
  friend Predicate operator!(Predicate a);

  Op op() const { return op_; }
  bool matchesEverything() const { return op_ == Op::all; }

  // The WHERE clause for the schema's table ("1" for all), appending the
  // values to bind in order. Throws PredicateError for an unknown property.
  std::string sql(const EntitySchema& schema, std::vector<Value>& bindings) const;
  // Whether the object's current values match. Throws PredicateError for an
  // unknown property.
  bool matches(const PersistentModel& object) const;

 private:
  enum class Truth { no, yes, unknown };
  static Predicate compare(Op op, std::string column, Value v);
  Truth evaluate(const PersistentModel& object) const;

  Op op_ = Op::all;
  std::string column_;
  Value value_;
  std::vector<std::shared_ptr<const Predicate>> operands_;
};

}  // namespace zorel::platform
