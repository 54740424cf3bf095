// German spoken e-mail and web addresses: "abc punkt def at ghi" ->
// "abc.def@ghi", "server doppelpunkt acht null acht null slash hilfe" ->
// "server:8080/hilfe".
// Thread-safe: pure function; the digit-word list is built once on first use.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace txnorm {

std::optional<std::string> itn_de_electronic_tag(std::string_view span);

// "null", "eins", "ein", "eine", "einer", "zwei" ... "neun", in this order.
const std::vector<std::string>& DE_ITN_DIGIT_WORDS();

}  // namespace txnorm
