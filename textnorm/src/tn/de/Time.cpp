#include "textnorm/src/tn/de/Time.h"

#include "textnorm/src/lib/Text.h"
#include "textnorm/src/tn/de/Mod.h"
#include "textnorm/src/tn/shared/DateParts.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"

namespace txnorm {

std::string tn_de_time_words(std::uint32_t hour, std::uint32_t minute) {
  if (hour == 0 && minute == 0) return "mitternacht";
  if (hour == 12 && minute == 0) return "mittag";
  std::string out = *tn_de_number_to_words(hour) + " uhr";
  if (minute != 0) out += " " + *tn_de_number_to_words(minute);
  return out;
}

std::optional<std::string> tn_de_time_expand(std::string_view span) {
  std::string_view t = trim_span(span);
  if (auto clock = tn_colon_time(t)) return tn_de_time_words(clock->hour, clock->minute);
  std::string lower = lower_full(t);
  std::size_t at = lower.find(" uhr");
  if (at == std::string::npos) return std::nullopt;
  auto hour = tn_bounded_u32(trim(std::string_view(lower).substr(0, at)), 23);
  if (!hour) return std::nullopt;
  std::string_view rest = trim(std::string_view(lower).substr(at + 4));
  if (rest.empty()) return tn_de_time_words(*hour, 0);
  auto minute = tn_bounded_u32(rest, 59);
  if (!minute) return std::nullopt;
  return tn_de_time_words(*hour, *minute);
}

}  // namespace txnorm
