// One stored value of a model property, in the storage classes of the SQLite
// file: nothing (NULL), a 64-bit integer, a double, UTF-8 text or bytes.
// The conversions name how the models' richer types are kept: a Bool as 0/1,
// a date as whole microseconds since 1970, a UUID as its upper-case text.
//
// Thread-compatible value types.
#pragma once

#include "platform/persistence/Uuid.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zorel::platform {

using Blob = std::vector<std::uint8_t>;
using Value = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;

// A point in time as the stores keep it: microseconds since 1970-01-01 UTC.
using Date = std::chrono::sys_time<std::chrono::microseconds>;

// The current time, cut to the stored precision.
inline Date currentDate() {
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

inline Value toValue(std::int64_t v) { return v; }
inline Value toValue(int v) { return std::int64_t{v}; }
inline Value toValue(bool v) { return std::int64_t{v ? 1 : 0}; }
inline Value toValue(double v) { return v; }
inline Value toValue(std::string v) { return v; }
inline Value toValue(const char* v) { return std::string(v); }
inline Value toValue(const Uuid& v) { return v.toString(); }
inline Value toValue(Date v) { return std::int64_t{v.time_since_epoch().count()}; }
template <typename T>
Value toValue(const std::optional<T>& v) {
  return v ? toValue(*v) : Value{};
}

inline bool isNull(const Value& v) { return std::holds_alternative<std::monostate>(v); }

// Readers: a value of another storage class reads as the type's zero (the
// tables are STRICT, so this only happens for NULL in an optional column).
inline std::int64_t intOf(const Value& v) {
  if (auto* p = std::get_if<std::int64_t>(&v)) return *p;
  if (auto* d = std::get_if<double>(&v)) return static_cast<std::int64_t>(*d);
  return 0;
}
inline double doubleOf(const Value& v) {
  if (auto* p = std::get_if<double>(&v)) return *p;
  if (auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
  return 0;
}
inline std::string textOf(const Value& v) {
  if (auto* p = std::get_if<std::string>(&v)) return *p;
  return {};
}
// The text without a copy; an empty text for any other storage class.
inline const std::string& textRefOf(const Value& v) {
  static const std::string empty;
  if (auto* p = std::get_if<std::string>(&v)) return *p;
  return empty;
}
inline std::optional<std::string> optionalTextOf(const Value& v) {
  if (auto* p = std::get_if<std::string>(&v)) return *p;
  return std::nullopt;
}
inline Date dateOf(const Value& v) { return Date(std::chrono::microseconds(intOf(v))); }
inline Uuid uuidOf(const Value& v) { return Uuid::parse(textOf(v)).value_or(Uuid{}); }

}  // namespace zorel::platform
