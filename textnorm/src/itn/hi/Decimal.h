// Hindi decimals: an integer part, "दशमलव" and digit words become Devanagari
// digits with a full stop (एक सौ दो दशमलव पाँच छह -> १०२.५६).
// Thread-safe: pure function.
#pragma once

#include <string>
#include <string_view>

namespace txnorm {

std::string itn_hi_decimal_tag(std::string_view text);

}  // namespace txnorm
