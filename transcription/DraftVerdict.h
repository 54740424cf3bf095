// The verdict of a Draft rating, as the draft evaluation recorder stores it.
// Stateless; thread-safe.
#pragma once

#include <string_view>

namespace zorel {

enum class DraftVerdict { good, bad };

constexpr std::string_view rawValue(DraftVerdict v) {
  switch (v) {
    case DraftVerdict::good: return "good";
    case DraftVerdict::bad: return "bad";
  }
  return {};
}

}  // namespace zorel
