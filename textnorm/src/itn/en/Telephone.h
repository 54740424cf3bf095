// English digit strings: telephone numbers ("five five five one two three
// four" -> "555-1234", "plus forty four ..." -> "+44 ..."), dotted groups
// ("one nine two dot one six eight dot zero dot one" -> "192.168.0.1"),
// social security numbers after "ssn", and codes mixing spelled letters with
// numbers ("g t x ten eighty" -> "GTX 1080").
// Thread-safe: no state.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> itn_en_telephone_tag(std::string_view span);

// The digits of spoken digit words, "double"/"triple" and small numbers.
std::optional<std::string> itn_en_telephone_digits(std::string_view text);

// Country code, digits and grouping of a lower-cased text.
std::optional<std::string> itn_en_telephone_format(std::string_view lowered);

std::optional<char> itn_en_telephone_digit(std::string_view word);
bool itn_en_telephone_is_tens(std::string_view word);
bool itn_en_telephone_is_teen(std::string_view word);
bool itn_en_telephone_is_code_word(std::string_view word);

}  // namespace txnorm
