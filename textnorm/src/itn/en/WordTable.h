// Two small English taggers: spoken punctuation names that make up the whole
// span ("question mark" -> "?"), and single words: spelled letters followed by
// a number ("b two" -> "b2"), a number followed by a punctuation mark
// ("five." -> "5 .").
// Thread-safe: the table is built once on first use, then only read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace txnorm {

// The spoken punctuation names with their marks, in lookup order.
const std::vector<std::pair<std::string, std::string>>& ITN_EN_WORD_TABLE();

std::optional<std::string> itn_en_word_table_tag(std::string_view span);
std::optional<std::string> itn_en_word_tag(std::string_view span);

}  // namespace txnorm
