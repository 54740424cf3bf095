#include "textnorm/src/itn/fr/Date.h"

#include <array>

#include "textnorm/src/itn/fr/Cardinal.h"
#include "textnorm/src/itn/fr/FrText.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

constexpr std::array<std::string_view, 12> kMonths = {
    "janvier", "février", "mars",      "avril",   "mai",      "juin",
    "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};

// Indices into kMonths of the names that begin with `c`, -1 after the last.
std::array<int, 3> months_starting_with(char c) {
  switch (c) {
    case 'j': return {0, 5, 6};
    case 'f': return {1, -1, -1};
    case 'm': return {2, 4, -1};
    case 'a': return {3, 7, -1};
    case 's': return {8, -1, -1};
    case 'o': return {9, -1, -1};
    case 'n': return {10, -1, -1};
    case 'd': return {11, -1, -1};
    default: return {-1, -1, -1};
  }
}

// The written day: "premier"/"première" -> "1ᵉʳ", otherwise the number words
// in digits; any value is taken.
std::optional<std::string> day_of(std::string_view words) {
  if (words == "premier" || words == "première") return std::string("1ᵉʳ");
  auto value = itn_fr_number_words(words);
  if (!value) return std::nullopt;
  auto value64 = fr::to_int64(*value);
  if (!value64) return std::nullopt;
  return fr::to_decimal(*value64);
}

}  // namespace

std::optional<std::string> itn_fr_date_tag(std::string_view span) {
  std::string_view l = fr::lowered_span(span);
  const std::string_view text = l;
  // The first month of the table that occurs anywhere, found in one pass:
  // its first occurrence is where it first starts.
  std::size_t first_at[kMonths.size()];
  for (std::size_t& at : first_at) at = std::string_view::npos;
  bool any = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    for (int m : months_starting_with(text[i])) {
      if (m < 0) break;
      const std::string_view name = kMonths[static_cast<std::size_t>(m)];
      if (first_at[m] == std::string_view::npos && text.substr(i, name.size()) == name) {
        first_at[m] = i;
        any = true;
      }
    }
  }
  if (!any) return std::nullopt;
  std::string_view month;
  std::size_t at = std::string_view::npos;
  for (std::size_t m = 0; m < kMonths.size(); ++m) {
    if (first_at[m] != std::string_view::npos) {
      month = kMonths[m];
      at = first_at[m];
      break;
    }
  }

  std::string_view before = trim(text.substr(0, at));
  std::string_view after = trim(text.substr(at + month.size()));
  if (auto day = day_of(before)) {
    if (after.empty()) return *day + " " + std::string(month);
    if (auto year = itn_fr_number_words(after)) {
      if (auto year64 = fr::to_int64(*year)) {
        return *day + " " + std::string(month) + " " + fr::to_decimal(*year64);
      }
    }
  }

  // A month at the very end, after a month name met earlier in the text.
  for (std::string_view name : kMonths) {
    std::size_t first = text.find(name);
    if (first == std::string_view::npos) continue;
    // Exactly two pieces: the name occurs once; the second piece must be empty.
    if (text.find(name, first + name.size()) != std::string_view::npos) continue;
    if (!trim(text.substr(first + name.size())).empty()) continue;
    auto day = day_of(trim(text.substr(0, first)));
    if (!day) return std::nullopt;
    return *day + " " + std::string(name);
  }
  return std::nullopt;
}

}  // namespace txnorm
