#pragma once
// Expands written text into English words by an SSML "interpret-as" kind:
// cardinal/number, ordinal, year, digits, date (with a format such as "mdy"),
// time, telephone, fraction, characters/spell-out. Text a kind cannot read
// comes back trimmed (or as given, for "year" and unknown kinds).
//
//   SayAsInterpreter::interpret("12/25/2024", "date")  // "December twenty-fifth twenty twenty-four"
//
// Thread-safety: pure; the number formatter is cloned per thread.

#include <cstdint>
#include <optional>
#include <string>

namespace brannowick::SayAsInterpreter {

std::string interpret(const std::string& content, const std::string& interpretAs,
                      const std::optional<std::string>& format = std::nullopt);

// Spell-out words of an integer ("twenty-one", "minus five").
std::string cardinalWords(int64_t n);
// "first" … "nineteenth", then the spell-out words with the ordinal ending.
std::string ordinalWords(int64_t n);
// "nineteen ninety-nine", "two thousand five", "nineteen oh five", "nineteen hundred".
std::string yearWords(int64_t n);

} // namespace brannowick::SayAsInterpreter
