#include "textnorm/src/tn/fr/Time.h"

#include "textnorm/src/lib/Text.h"
#include "textnorm/src/tn/fr/Mod.h"
#include "textnorm/src/tn/shared/DateParts.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"

namespace txnorm {
namespace {

// "14h30", "8h", "14H05": the hour digits right before the first "h".
std::optional<ClockTime> hour_letter(std::string_view t) {
  std::string lower = lower_full(t);
  std::size_t h = lower.find('h');
  if (h == std::string::npos) return std::nullopt;
  auto hour = tn_bounded_u32(std::string_view(lower).substr(0, h), 23);
  if (!hour) return std::nullopt;
  std::string_view rest = trim(std::string_view(lower).substr(h + 1));
  if (rest.empty()) return ClockTime{*hour, 0};
  auto minute = tn_bounded_u32(rest, 59);
  if (!minute) return std::nullopt;
  return ClockTime{*hour, *minute};
}

}  // namespace

std::string tn_fr_time_words(std::uint32_t hour, std::uint32_t minute) {
  std::string hour_text = hour == 12  ? std::string("midi")
                          : hour == 0 ? std::string("minuit")
                                      : tn_fr_number_to_words(hour) + " heures";
  if (minute == 0) return hour_text;
  return concat({hour_text, " ", tn_fr_number_to_words(minute)});
}

std::optional<std::string> tn_fr_time_expand(std::string_view span) {
  std::string_view t = trim_span(span);
  auto clock = hour_letter(t);
  if (!clock) clock = tn_colon_time(t);
  if (!clock) return std::nullopt;
  return tn_fr_time_words(clock->hour, clock->minute);
}

}  // namespace txnorm
