#include "textnorm/src/itn/fr/Time.h"

#include <cstdint>

#include "textnorm/src/itn/fr/Cardinal.h"
#include "textnorm/src/itn/fr/FrText.h"

namespace txnorm {
namespace {

using fr::Int128;

bool ends_with(std::string_view text, std::string_view ending) {
  return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

bool starts_with(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

// A number of the clock as a signed 64-bit value.
std::optional<std::int64_t> clock_number(std::string_view words) {
  auto value = itn_fr_number_words(words);
  if (!value) return std::nullopt;
  return fr::to_int64(*value);
}

std::string hour_and_minutes(std::int64_t hour, std::int64_t minutes) {
  return fr::to_decimal(hour) + " h " + fr::to_decimal_pad2(minutes);
}

}  // namespace

std::optional<std::string> itn_fr_time_tag(std::string_view span) {
  std::string_view text = fr::lowered_span(span);
  // Every form names an hour, noon or midnight, possibly split by a period
  // phrase that is removed below.
  if (!fr::contains(text, "heure") && !fr::contains(text, "midi") && !fr::contains(text, "minuit") &&
      !fr::contains(text, " du ")) {
    return std::nullopt;
  }

  // Before the hour: no range check, so a large minute count is written as
  // computed.
  constexpr std::string_view kQuarterBefore = " heures moins le quart";
  if (text.size() > 21 && ends_with(text, kQuarterBefore)) {
    if (auto hour = clock_number(fr::drop_suffix(text, kQuarterBefore.size()))) {
      return fr::to_decimal(*hour - 1) + " h 45";
    }
  } else if (std::size_t at = text.find(" heures moins "); at != std::string::npos) {
    auto hour = clock_number(std::string_view(text).substr(0, at));
    auto minutes = clock_number(std::string_view(text).substr(at + 14));
    if (hour && minutes) return hour_and_minutes(*hour - 1, 60 - *minutes);
  }

  if (text.size() >= 4) {
    if (starts_with(text, "midi")) {
      if (text == "midi") return std::string("12 h");
      if (text == "midi moins le quart") return std::string("11 h 45");
      if (text.size() >= 11 && starts_with(text, "midi moins ")) {
        auto minutes = clock_number(std::string_view(text).substr(11));
        if (!minutes) return std::nullopt;
        return fr::concat({"11 h ", fr::to_decimal_pad2(60 - *minutes)});
      }
      return std::nullopt;
    }
    if (text.size() > 5 && starts_with(text, "minuit")) {
      if (text == "minuit") return std::string("0 h");
      if (starts_with(text, "minuit ")) {
        auto minutes = clock_number(std::string_view(text).substr(7));
        if (!minutes || *minutes >= 60) return std::nullopt;
        return fr::concat({"0 h ", fr::to_decimal_pad2(*minutes)});
      }
      return std::nullopt;
    }
  }

  const bool afternoon = fr::contains(text, " du soir") || fr::contains(text, " de l'après-midi");
  std::string rest = fr::remove_all(text, " du matin");
  rest = fr::remove_all(rest, " du soir");
  rest = fr::remove_all(rest, " de l'après-midi");
  auto adjusted_hour = [afternoon](std::string_view words) -> std::optional<std::int64_t> {
    auto hour = clock_number(words);
    if (!hour) return std::nullopt;
    if (afternoon && *hour < 12) *hour += 12;
    if (*hour > 23) return std::nullopt;
    return hour;
  };
  const std::string_view r = rest;

  constexpr std::string_view kHalfPast = " heures et demie";
  if (r.size() > 15 && ends_with(r, kHalfPast)) {
    auto hour = adjusted_hour(fr::drop_suffix(r, kHalfPast.size()));
    if (!hour) return std::nullopt;
    return fr::to_decimal(*hour) + " h 30";
  }
  constexpr std::string_view kThreeQuarters = " heures et trois quarts";
  if (r.size() > 22 && ends_with(r, kThreeQuarters)) {
    auto hour = adjusted_hour(fr::drop_suffix(r, kThreeQuarters.size()));
    if (!hour) return std::nullopt;
    return fr::to_decimal(*hour) + " h 45";
  }
  if (std::size_t at = r.find(" heures "); at != std::string_view::npos) {
    auto hour = adjusted_hour(r.substr(0, at));
    auto minutes = clock_number(r.substr(at + 8));
    if (!hour || !minutes || *minutes > 59) return std::nullopt;
    return hour_and_minutes(*hour, *minutes);
  }
  std::size_t ending = 0;
  if (r.size() > 6 && ends_with(r, " heures")) {
    ending = 7;
  } else if (ends_with(r, " heure")) {
    ending = 6;
  }
  if (ending == 0) return std::nullopt;
  auto hour = adjusted_hour(fr::drop_suffix(r, ending));
  if (!hour) return std::nullopt;
  return fr::to_decimal(*hour) + " h";
}

}  // namespace txnorm
