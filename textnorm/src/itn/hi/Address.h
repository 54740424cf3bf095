// Hindi addresses: neighbouring Devanagari digit tokens, and digit tokens
// linked by a spoken or written hyphen or slash, become one piece, as in house
// and flat numbers (१२ बटा ३ -> १२/३, ४५ हाइफ़न ६ -> ४५-६, २ ३ -> २३).
// Thread-safe: pure function.
#pragma once

#include <string>
#include <string_view>

namespace txnorm {

std::string itn_hi_address_tag(std::string_view text);

}  // namespace txnorm
