#include "platform/persistence/Predicate.h"

#include "platform/persistence/PersistentModel.h"

namespace zorel::platform {

Predicate Predicate::compare(Op op, std::string column, Value v) {
  Predicate p;
  p.op_ = op;
  p.column_ = std::move(column);
  p.value_ = std::move(v);
  return p;
}

Predicate Predicate::isNull(std::string column) {
  Predicate p;
  p.op_ = Op::isNull;
  p.column_ = std::move(column);
  return p;
}

Predicate Predicate::isNotNull(std::string column) {
  Predicate p;
  p.op_ = Op::isNotNull;
  p.column_ = std::move(column);
  return p;
}

Predicate operator&&(Predicate a, Predicate b) {
  if (a.matchesEverything()) return b;
  if (b.matchesEverything()) return a;
  Predicate p;
  p.op_ = Predicate::Op::conjunction;
  p.operands_ = {std::make_shared<const Predicate>(std::move(a)),
                 std::make_shared<const Predicate>(std::move(b))};
  return p;
}

Predicate operator||(Predicate a, Predicate b) {
  if (a.matchesEverything() || b.matchesEverything()) return Predicate::all();
  Predicate p;
  p.op_ = Predicate::Op::disjunction;
  p.operands_ = {std::make_shared<const Predicate>(std::move(a)),
                 std::make_shared<const Predicate>(std::move(b))};
  return p;
}

Predicate operator!(Predicate a) {
  Predicate p;
  p.op_ = Predicate::Op::negation;
  p.operands_ = {std::make_shared<const Predicate>(std::move(a))};
  return p;
}

namespace {

std::size_t requireColumn(const EntitySchema& schema, const std::string& name) {
  auto index = schema.columnIndex(name);
  if (!index) throw PredicateError("no property \"" + name + "\" in " + schema.table);
  return *index;
}

const char* sqlOperator(Predicate::Op op) {
  switch (op) {
    case Predicate::Op::equal: return " = ?";
    case Predicate::Op::notEqual: return " <> ?";
    case Predicate::Op::less: return " < ?";
    case Predicate::Op::lessOrEqual: return " <= ?";
    case Predicate::Op::greater: return " > ?";
    case Predicate::Op::greaterOrEqual: return " >= ?";
    case Predicate::Op::isNull: return " IS NULL";
    case Predicate::Op::isNotNull: return " IS NOT NULL";
    case Predicate::Op::contains:
    case Predicate::Op::all:
    case Predicate::Op::conjunction:
    case Predicate::Op::disjunction:
    case Predicate::Op::negation: break;
  }
  return "";
}

// <0, 0, >0, or none when either side is NULL or the classes cannot compare.
std::optional<int> compareValues(const Value& a, const Value& b) {
  if (platform::isNull(a) || platform::isNull(b)) return std::nullopt;
  const bool aNum = std::holds_alternative<std::int64_t>(a) || std::holds_alternative<double>(a);
  const bool bNum = std::holds_alternative<std::int64_t>(b) || std::holds_alternative<double>(b);
  if (aNum && bNum) {
    if (std::holds_alternative<std::int64_t>(a) && std::holds_alternative<std::int64_t>(b)) {
      auto x = std::get<std::int64_t>(a), y = std::get<std::int64_t>(b);
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    double x = doubleOf(a), y = doubleOf(b);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  // SQLite orders numbers before text before blobs.
  auto rank = [](const Value& v) { return std::holds_alternative<std::string>(v) ? 1 : (std::holds_alternative<Blob>(v) ? 2 : 0); };
  if (rank(a) != rank(b)) return rank(a) < rank(b) ? -1 : 1;
  if (auto* s = std::get_if<std::string>(&a)) {
    int c = s->compare(std::get<std::string>(b));  // byte-wise, as unsigned chars
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  const auto& x = std::get<Blob>(a);
  const auto& y = std::get<Blob>(b);
  return x < y ? -1 : (y < x ? 1 : 0);
}

}  // namespace

std::string Predicate::sql(const EntitySchema& schema, std::vector<Value>& bindings) const {
  switch (op_) {
    case Op::all: return "1";
    case Op::conjunction:
    case Op::disjunction: {
      // Two statements: the bindings must follow the text's left-to-right order.
      std::string left = operands_[0]->sql(schema, bindings);
      std::string right = operands_[1]->sql(schema, bindings);
      return "(" + left + (op_ == Op::conjunction ? " AND " : " OR ") + right + ")";
    }
    case Op::negation: return "(NOT " + operands_[0]->sql(schema, bindings) + ")";
    case Op::isNull:
    case Op::isNotNull:
      requireColumn(schema, column_);
      return "\"" + column_ + "\"" + sqlOperator(op_);
    case Op::contains:
      requireColumn(schema, column_);
      bindings.push_back(value_);
      return "(instr(\"" + column_ + "\", ?) > 0)";
    case Op::equal:
    case Op::notEqual:
    case Op::less:
    case Op::lessOrEqual:
    case Op::greater:
    case Op::greaterOrEqual:
      requireColumn(schema, column_);
      bindings.push_back(value_);
      return "\"" + column_ + "\"" + sqlOperator(op_);
  }
  return "0";
}

Predicate::Truth Predicate::evaluate(const PersistentModel& object) const {
  auto truth = [](bool b) { return b ? Truth::yes : Truth::no; };
  switch (op_) {
    case Op::all: return Truth::yes;
    case Op::conjunction: {
      auto a = operands_[0]->evaluate(object);
      auto b = operands_[1]->evaluate(object);
      if (a == Truth::no || b == Truth::no) return Truth::no;
      if (a == Truth::unknown || b == Truth::unknown) return Truth::unknown;
      return Truth::yes;
    }
    case Op::disjunction: {
      auto a = operands_[0]->evaluate(object);
      auto b = operands_[1]->evaluate(object);
      if (a == Truth::yes || b == Truth::yes) return Truth::yes;
      if (a == Truth::unknown || b == Truth::unknown) return Truth::unknown;
      return Truth::no;
    }
    case Op::negation: {
      auto a = operands_[0]->evaluate(object);
      return a == Truth::unknown ? a : truth(a == Truth::no);
    }
    case Op::isNull: return truth(platform::isNull(object.value(requireColumn(object.schema(), column_))));
    case Op::isNotNull: return truth(!platform::isNull(object.value(requireColumn(object.schema(), column_))));
    case Op::contains: {
      const Value& v = object.value(requireColumn(object.schema(), column_));
      const auto* text = std::get_if<std::string>(&v);
      if (!text) return Truth::unknown;
      return truth(text->find(std::get<std::string>(value_)) != std::string::npos);
    }
    case Op::equal:
    case Op::notEqual:
    case Op::less:
    case Op::lessOrEqual:
    case Op::greater:
    case Op::greaterOrEqual: {
      auto c = compareValues(object.value(requireColumn(object.schema(), column_)), value_);
      if (!c) return Truth::unknown;
      switch (op_) {
        case Op::equal: return truth(*c == 0);
        case Op::notEqual: return truth(*c != 0);
        case Op::less: return truth(*c < 0);
        case Op::lessOrEqual: return truth(*c <= 0);
        case Op::greater: return truth(*c > 0);
        default: return truth(*c >= 0);
      }
    }
  }
  return Truth::no;
}

bool Predicate::matches(const PersistentModel& object) const { return evaluate(object) == Truth::yes; }

}  // namespace zorel::platform
