// Word tables the language rules share, each built once on first use (a
// function-local static, so concurrent first callers wait for one build) and
// read-only afterwards.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace txnorm {

// Hash and equality that let the tables be searched with a string_view.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

template <typename Value>
using WordMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

using SpokenWrittenPairs = std::vector<std::pair<std::string, std::string>>;

struct UnitNames {
  std::string singular;
  std::string plural;
};

// Written unit symbol (case-sensitive) to its German reading; 35 entries.
const std::unordered_map<std::string, UnitNames>& tn_de_unit_words();

// Written unit symbol (case-sensitive) to its romanised Japanese reading; 35 entries.
const std::unordered_map<std::string, std::string>& tn_ja_unit_words();

// German digit words, "null" to "neun" with the forms of one.
const std::vector<std::string>& itn_de_digit_words();

// Spanish digit words, "cero" to "nueve" with the forms of one.
const std::vector<std::string>& itn_es_digit_words();

// Spanish spoken punctuation names with their marks, in matching order.
const std::vector<std::pair<std::string, std::string>>& itn_es_punctuation_words();

}  // namespace txnorm
