#include "textnorm/src/itn/de/Time.h"

#include <limits>

#include "textnorm/src/itn/de/Cardinal.h"
#include "textnorm/src/itn/de/DeText.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

using de::Int128;
using de::LoweredSpan;

constexpr std::string_view kZoneCodes[] = {"est", "pst", "cst", "mst", "cet", "gmt", "utc"};

std::string hours_template(Int128 hours) { return de::to_decimal(hours) + " Uhr"; }

std::string minutes_template(Int128 hours, Int128 minutes) {
  return de::to_decimal_pad2(hours) + ":" + de::to_decimal_pad2(minutes) + " Uhr";
}

std::string seconds_template(Int128 hours, Int128 minutes, Int128 seconds) {
  return de::to_decimal_pad2(hours) + ":" + de::to_decimal_pad2(minutes) + ":" + de::to_decimal_pad2(seconds) +
         " Uhr";
}

// The hour before the one named: "halb drei" is half past two.
Int128 previous_hour(Int128 hour) { return (hour % 24 + 23) % 24; }

// Appends the day period and then the zone letters as they were spoken.
std::string with_suffixes(std::string time, const LoweredSpan& span, std::string_view period,
                          std::string_view zone) {
  if (!period.empty()) time += de::concat({" ", span.original(period)});
  if (!zone.empty()) {
    time.push_back(' ');
    const std::string letters = span.original(zone);
    for (std::string_view letter : split_white_space(letters)) time += letter;
  }
  return time;
}

// Minutes and seconds: "drei uhr zwanzig minuten zehn sekunden".
std::optional<std::string> long_form(std::string_view t, const LoweredSpan& span) {
  if (!de::contains(t, "minute") || !de::contains(t, "sekunde")) return std::nullopt;
  TimeZoneSplit zone = itn_de_time_zone_letters(t);
  std::string_view p = zone.before;
  std::size_t uhr = p.find(" uhr ");
  if (uhr == std::string_view::npos) return std::nullopt;
  std::string_view hours_text = p.substr(0, uhr);
  std::string_view r = p.substr(uhr + 5);
  std::size_t at = r.find(" minuten");
  if (at == std::string_view::npos) at = r.find(" minute");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view minutes_text = trim(r.substr(0, at));
  std::string_view after = r.substr(at);
  std::string_view r2;
  if (after.starts_with(" minuten ")) {
    r2 = after.substr(9);
  } else if (after.starts_with(" minute ")) {
    r2 = after.substr(8);
  } else {
    return std::nullopt;
  }
  std::size_t sec = r2.find(" sekunden");
  if (sec == std::string_view::npos) sec = r2.find(" sekunde");
  std::string_view seconds_text = trim(sec == std::string_view::npos ? r2 : r2.substr(0, sec));
  auto h = itn_de_time_number(hours_text);
  auto m = itn_de_time_number(minutes_text);
  auto s = itn_de_time_number(seconds_text);
  if (!h || !m || !s) return std::nullopt;
  return with_suffixes(seconds_template(*h, *m, *s), span, {}, zone.zone);
}

// "zehn vor drei", "zwanzig nach acht u t c". Minutes outside 1 to 59 do not
// name a clock time and give nothing.
std::optional<std::string> minutes_to_or_past(std::string_view t, const LoweredSpan& span) {
  if (std::size_t at = t.find(" vor "); at != std::string_view::npos) {
    auto m = itn_de_cardinal_parse(t.substr(0, at));
    auto h = itn_de_cardinal_parse(t.substr(at + 5));
    if (!m || !h || *m >= 60) return std::nullopt;
    return minutes_template(previous_hour(*h), 60 - *m);
  }
  if (std::size_t at = t.find(" nach "); at != std::string_view::npos) {
    auto m = itn_de_cardinal_parse(t.substr(0, at));
    TimeZoneSplit zone = itn_de_time_zone_letters(t.substr(at + 6));
    auto h = itn_de_cardinal_parse(trim(zone.before));
    if (!m || !h || *m >= 60) return std::nullopt;
    return with_suffixes(minutes_template(*h, *m), span, {}, zone.zone);
  }
  return std::nullopt;
}

// The clock word at the start or written together: "dreiuhr", "zwölfuhrdreißig".
std::optional<std::string> glued_clock_word(std::string_view t, const LoweredSpan& span) {
  TimeZoneSplit zone = itn_de_time_zone_letters(t);
  std::string_view p = zone.before;
  std::size_t uhr = p.find("uhr");
  if (uhr == std::string_view::npos || de::contains(p, " uhr")) return std::nullopt;
  auto h = itn_de_cardinal_parse(p.substr(0, uhr));
  if (!h) return std::nullopt;
  std::string_view after = p.substr(uhr + 3);
  if (after.empty()) return with_suffixes(hours_template(*h), span, {}, zone.zone);
  if (auto m = itn_de_cardinal_parse(after); m && *m < 60) {
    return with_suffixes(minutes_template(*h, *m), span, {}, zone.zone);
  }
  for (std::string_view code : kZoneCodes) {
    if (after.size() < 3 || !after.ends_with(code)) continue;
    auto m = itn_de_cardinal_parse(de::drop_suffix(after, code));
    if (m && *m < 60) return minutes_template(*h, *m) + " " + std::string(code);
  }
  return std::nullopt;
}

// "drei uhr", "drei uhr zwanzig abends", "null uhr null".
std::optional<std::string> plain_clock_word(std::string_view t, const LoweredSpan& span) {
  TimeZoneSplit zone = itn_de_time_zone_letters(t);
  DayPeriodSplit period = itn_de_time_day_period(zone.before);
  std::string_view p = period.before;
  std::size_t uhr = p.find(" uhr");
  if (uhr == std::string_view::npos) return std::nullopt;
  std::string_view hours_text = trim(p.substr(0, uhr));
  std::string_view minutes_text = trim(p.substr(uhr + 4));
  auto h = itn_de_time_number(hours_text);
  if (!h) return std::nullopt;
  std::string time;
  if (minutes_text.empty()) {
    time = hours_template(*h);
  } else {
    auto m = itn_de_time_number(minutes_text);
    if (!m || *m > 59) return std::nullopt;
    time = minutes_template(*h, *m);
  }
  return with_suffixes(std::move(time), span, period.period, zone.zone);
}

}  // namespace

std::optional<std::int64_t> itn_de_time_number(std::string_view text) {
  text = trim(text);
  if (text == "null") return 0;
  if (text == "ein" || text == "eins" || text == "eine" || text == "einer") return 1;
  auto value = itn_de_cardinal_parse(text);
  if (!value || *value > std::numeric_limits<std::int64_t>::max()) return std::nullopt;
  return static_cast<std::int64_t>(*value);
}

TimeZoneSplit itn_de_time_zone_letters(std::string_view text) {
  TimeZoneSplit split{trim(text), {}, {}};
  // Zone letters end the text with a one-letter word: a cheap test first.
  std::string_view t = split.before;
  if (t.size() < 2) return split;
  unsigned char before_last = static_cast<unsigned char>(t[t.size() - 2]);
  if (before_last < 0x80 && !is_white_space(before_last)) return split;
  auto words = split_white_space(text);
  if (words.size() < 3) return split;
  auto is_letter = [](std::string_view w) {
    return w.size() == 1 && ((w[0] >= 'a' && w[0] <= 'z') || (w[0] >= 'A' && w[0] <= 'Z'));
  };
  std::size_t first = words.size();
  while (first > 0 && is_letter(words[first - 1])) --first;
  if (words.size() - first < 2) return split;
  const char* zone_begin = words[first].data();
  const char* zone_end = words.back().data() + words.back().size();
  split.before = trim(text.substr(0, static_cast<std::size_t>(zone_begin - text.data())));
  split.zone = std::string_view(zone_begin, static_cast<std::size_t>(zone_end - zone_begin));
  for (std::size_t i = first; i < words.size(); ++i) split.zone_letters += words[i];
  return split;
}

DayPeriodSplit itn_de_time_day_period(std::string_view text) {
  static constexpr std::string_view kPeriods[] = {"nachts", "mittags", "morgens", "abends"};
  for (std::string_view period : kPeriods) {
    if (text.ends_with(period)) {
      return {trim(de::drop_suffix(text, period)), text.substr(text.size() - period.size())};
    }
  }
  return {trim(text), {}};
}

std::optional<std::string> itn_de_time_tag(std::string_view span) {
  LoweredSpan lowered(span);
  std::string_view t = lowered.text();
  // Every form needs the clock word, "halb", "viertel", "vor" or "nach".
  if (!de::contains(t, "uhr") && !t.starts_with("halb ") && !t.starts_with("viertel ") &&
      !de::contains(t, " vor ") && !de::contains(t, " nach ")) {
    return std::nullopt;
  }

  if (auto time = long_form(t, lowered)) return time;

  if (t.size() > 4 && t.starts_with("halb ")) {
    if (auto hour = itn_de_cardinal_parse(t.substr(5))) return minutes_template(previous_hour(*hour), 30);
  }

  if (t.size() >= 12 && t.starts_with("viertel vor ")) {
    DayPeriodSplit period = itn_de_time_day_period(t.substr(12));
    if (auto hour = itn_de_cardinal_parse(period.before)) {
      return with_suffixes(minutes_template(previous_hour(*hour), 45), lowered, period.period, {});
    }
  }

  if (t.size() > 12 && t.starts_with("viertel nach ")) {
    DayPeriodSplit period = itn_de_time_day_period(t.substr(13));
    TimeZoneSplit zone = itn_de_time_zone_letters(period.before);
    if (auto hour = itn_de_cardinal_parse(zone.before)) {
      return with_suffixes(minutes_template(*hour, 15), lowered, period.period, zone.zone);
    }
  }

  if (auto time = minutes_to_or_past(t, lowered)) return time;
  if (auto time = glued_clock_word(t, lowered)) return time;
  return plain_clock_word(t, lowered);
}

}  // namespace txnorm
