#include "textnorm/src/tn/hi/Time.h"

#include "textnorm/src/lib/Text.h"
#include "textnorm/src/tn/hi/Mod.h"
#include "textnorm/src/tn/shared/DateParts.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"

namespace txnorm {
namespace {

// "3 baje", "3 baj kar 15 minat": the hour before the first "baj"; a minute
// only after "baj kar", and a minute that is not read gives the full hour.
std::optional<std::string> word_form(std::string_view t) {
  std::string lower = lower_full(t);
  std::size_t at = lower.find("baj");
  if (at == std::string::npos) return std::nullopt;
  auto hour = tn_bounded_u32(trim(std::string_view(lower).substr(0, at)), 23);
  if (!hour) return std::nullopt;
  std::string_view after = std::string_view(lower).substr(at);
  if (!after.starts_with("baj kar")) return tn_hi_time_words(*hour, 0);
  std::string_view rest = trim(after.substr(7));
  for (std::string_view word : {"minat", "minute"}) rest = strip_repeated_suffix(rest, word);
  rest = trim(rest);
  if (rest.empty() || has_non_digit(rest)) return tn_hi_time_words(*hour, 0);
  auto minute = parse_u32(rest);
  if (!minute) return std::nullopt;
  return tn_hi_time_words(*hour, *minute > 59 ? 0 : *minute);
}

}  // namespace

std::string tn_hi_time_words(std::uint32_t hour, std::uint32_t minute) {
  if (minute == 0) return tn_hi_number_to_words(hour) + " baje";
  return concat({tn_hi_number_to_words(hour), " baj kar ", tn_hi_number_to_words(minute), " minat"});
}

std::optional<std::string> tn_hi_time_expand(std::string_view span) {
  std::string_view t = trim_span(span);
  if (auto clock = tn_colon_time(t)) return tn_hi_time_words(clock->hour, clock->minute);
  return word_form(t);
}

}  // namespace txnorm
