// Support functions of the French spoken-to-written taggers: one side of a
// spoken e-mail address, the value of a digit word, the number of a spoken
// measure, and the mapping of an ordinal's word stems back to cardinal words.
// All take lower-case French words as the taggers hand them over.
// Thread-safe: no state.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace txnorm {

// One side of a spoken e-mail address, already trimmed and lower-cased, in
// written form: the words run together, digit words as digits, "point" as
// ".", "tiret" as "-", "sous-tiret", "underscore" and "tiret du bas" as "_"
// ("contact point info" -> "contact.info"). May be empty.
std::string itn_fr_email_part(std::string_view text);

// "zero"/"zéro" 0, "un"/"une" 1, "deux" 2 ... "neuf" 9; any other word nothing.
std::optional<int> itn_fr_digit_word_value(std::string_view word);

// The written number of a French measure: "zero"/"zéro" -> "0", a text with
// "virgule" through the decimal tagger, otherwise the number words in digits
// grouped by three with a blank ("mille deux cent" -> "1 200").
std::optional<std::string> itn_fr_measure_number(std::string_view text);

// The cardinal word of the longest stem the word begins with ("cinquième" ->
// "cinq", "millionième" -> "million"); a word no stem fits is returned as it
// is, an empty one gives nothing.
std::optional<std::string> itn_fr_ordinal_stem_word(
    const std::vector<std::pair<std::string_view, std::string_view>>& stems, std::string_view word);

}  // namespace txnorm
