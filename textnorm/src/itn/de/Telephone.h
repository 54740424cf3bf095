// German telephone numbers: a run of at least seven single digit words written
// as a grouped number ("null drei null eins zwei drei vier fünf sechs sieben"
// -> "(0301) 234-567").
// Thread-safe: pure function.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> itn_de_telephone_tag(std::string_view span);

}  // namespace txnorm
