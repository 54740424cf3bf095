// English spoken-to-written vocabulary shared by the whitelist, word-table and
// number-word rules: the whitelist phrases, the spoken punctuation names and
// the reading of a run of digit words.
// Thread-safe: each list is built once on first use (function-local static)
// and only read afterwards.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace txnorm {

using SpokenWritten = std::pair<std::string, std::string>;

// Twelve (spoken, written) pairs in the order the whitelist tagger applies them.
const std::vector<SpokenWritten>& EN_WHITELIST_PHRASES();

// 38 spoken punctuation names with their marks, in lookup order.
const std::vector<SpokenWritten>& EN_PUNCTUATION_WORDS();

// One digit character per word ("one two three" -> "123", "oh seven" -> "07").
// Every word must have a digit value (itn_en_digit_word_value); callers check.
std::string itn_en_digit_words_to_digits(const std::vector<std::string_view>& words);

}  // namespace txnorm
