// A typed value of the user defaults: one of bool, integer, double, string,
// data, date, array or dictionary. Each kind stays what it was written as, so a
// reader asking for a Bool never sees a string that happens to say "true".
//
// Thread-compatible value type.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zorel::platform {

class DefaultsValue;

// Raw bytes (for example a JSON-encoded record kept under one key).
using DefaultsData = std::vector<std::uint8_t>;
using DefaultsArray = std::vector<DefaultsValue>;
using DefaultsDictionary = std::map<std::string, DefaultsValue>;

// A point in time, kept as seconds since 2001-01-01 00:00:00 UTC (the
// reference date of the stored format).
struct DefaultsDate {
  double secondsSinceReferenceDate = 0;

  // Seconds between 1970-01-01 and 2001-01-01.
  static constexpr double kReferenceDateUnixSeconds = 978307200.0;

  static DefaultsDate fromUnixSeconds(double unixSeconds) {
    return DefaultsDate{unixSeconds - kReferenceDateUnixSeconds};
  }
  static DefaultsDate fromTimePoint(std::chrono::system_clock::time_point tp) {
    using namespace std::chrono;
    return fromUnixSeconds(duration<double>(tp.time_since_epoch()).count());
  }
  double unixSeconds() const { return secondsSinceReferenceDate + kReferenceDateUnixSeconds; }
  std::chrono::system_clock::time_point timePoint() const {
    using namespace std::chrono;
    return system_clock::time_point(
        duration_cast<system_clock::duration>(duration<double>(unixSeconds())));
  }
  friend bool operator==(const DefaultsDate&, const DefaultsDate&) = default;
};

class DefaultsValue {
 public:
  enum class Kind { boolean, integer, real, string, data, date, array, dictionary };
  using Storage = std::variant<bool, std::int64_t, double, std::string, DefaultsData,
                               DefaultsDate, DefaultsArray, DefaultsDictionary>;

  DefaultsValue() : storage_(false) {}
  DefaultsValue(bool v) : storage_(v) {}
  DefaultsValue(int v) : storage_(std::int64_t{v}) {}
  DefaultsValue(std::int64_t v) : storage_(v) {}
  DefaultsValue(double v) : storage_(v) {}
  DefaultsValue(const char* v) : storage_(std::string(v)) {}
  DefaultsValue(std::string v) : storage_(std::move(v)) {}
  DefaultsValue(DefaultsData v) : storage_(std::move(v)) {}
  DefaultsValue(DefaultsDate v) : storage_(v) {}
  DefaultsValue(DefaultsArray v) : storage_(std::move(v)) {}
  DefaultsValue(DefaultsDictionary v) : storage_(std::move(v)) {}
  // A list of strings, the common array form.
  DefaultsValue(const std::vector<std::string>& v) : storage_(DefaultsArray(v.begin(), v.end())) {}

  Kind kind() const { return static_cast<Kind>(storage_.index()); }
  const Storage& storage() const { return storage_; }

  // Each accessor gives the value only when it is of exactly that kind.
  std::optional<bool> asBool() const { return get<bool>(); }
  std::optional<std::int64_t> asInteger() const { return get<std::int64_t>(); }
  std::optional<double> asDouble() const { return get<double>(); }
  const std::string* asString() const { return std::get_if<std::string>(&storage_); }
  const DefaultsData* asData() const { return std::get_if<DefaultsData>(&storage_); }
  std::optional<DefaultsDate> asDate() const { return get<DefaultsDate>(); }
  const DefaultsArray* asArray() const { return std::get_if<DefaultsArray>(&storage_); }
  const DefaultsDictionary* asDictionary() const {
    return std::get_if<DefaultsDictionary>(&storage_);
  }
  // The array as strings; none when it is not an array or any element is not a string.
  std::optional<std::vector<std::string>> asStringArray() const;

  friend bool operator==(const DefaultsValue& a, const DefaultsValue& b) {
    return a.storage_ == b.storage_;
  }

 private:
  template <typename T>
  std::optional<T> get() const {
    if (auto* p = std::get_if<T>(&storage_)) return *p;
    return std::nullopt;
  }
  Storage storage_;
};

inline std::optional<std::vector<std::string>> DefaultsValue::asStringArray() const {
  const auto* arr = asArray();
  if (!arr) return std::nullopt;
  std::vector<std::string> out;
  out.reserve(arr->size());
  for (const auto& v : *arr) {
    const auto* s = v.asString();
    if (!s) return std::nullopt;
    out.push_back(*s);
  }
  return out;
}

}  // namespace zorel::platform
