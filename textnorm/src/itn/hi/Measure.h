// Hindi measures: a number followed by a unit name becomes the number in
// Devanagari digits, a blank and the unit symbol (पाँच किलोमीटर -> ५ km,
// साढ़े तीन मीटर -> ३.५ m, दो दशमलव पाँच लीटर -> २.५ L), and dimensions
// spoken with बाई are written with "x" (दो बाई तीन मीटर -> २x३ m).
// Thread-safe: pure function over a constant table.
#pragma once

#include <string>
#include <string_view>

namespace txnorm {

std::string itn_hi_measure_tag(std::string_view text);

}  // namespace txnorm
