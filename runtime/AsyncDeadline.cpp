#include "runtime/AsyncDeadline.h"

#include <cmath>
#include <limits>

namespace zorel {

std::uint64_t deadlineNanoseconds(double seconds) {
  // `!(seconds > 0)` also catches NaN and negative zero.
  if (!std::isfinite(seconds) || !(seconds > 0.0)) return 0;
  // 2^64 / 10^9: from here on the product no longer fits.
  if (seconds >= 18446744073.709553) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(seconds * 1e9);
}

}  // namespace zorel
