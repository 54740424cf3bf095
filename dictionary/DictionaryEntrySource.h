// Where a dictionary word came from: typed, imported or approved by the user
// (manual) or learned from the user's corrections (auto_, raw value "auto";
// `auto` is a keyword in C++). Stored as its raw value. Any stored value other
// than exactly "auto" counts as manual.
//
// Thread-safe constants and pure functions.
#pragma once

#include <optional>
#include <string_view>

namespace zorel {

enum class DictionaryEntrySource { manual, auto_ };

constexpr std::string_view rawValue(DictionaryEntrySource s) {
  switch (s) {
    case DictionaryEntrySource::manual: return "manual";
    case DictionaryEntrySource::auto_: return "auto";
  }
  return "manual";
}

// None for any text but the two raw values ("AUTO" gives none).
constexpr std::optional<DictionaryEntrySource> dictionaryEntrySourceFromRawValue(std::string_view raw) {
  if (raw == "manual") return DictionaryEntrySource::manual;
  if (raw == "auto") return DictionaryEntrySource::auto_;
  return std::nullopt;
}

// Whether a stored source value marks a learned entry.
constexpr bool isLearnedSource(std::string_view sourceRawValue) { return sourceRawValue == "auto"; }

}  // namespace zorel
