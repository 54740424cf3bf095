// Spoken French e-mail addresses: "jean point dupont arobase exemple point fr"
// -> "jean.dupont@exemple.fr"; "at" stands for "arobase" as well.
// Thread-safe: no state.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace txnorm {

std::optional<std::string> itn_fr_email_tag(std::string_view span);

}  // namespace txnorm
