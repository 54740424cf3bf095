#include "textnorm/src/tn/en/Time.h"

#include <algorithm>
#include <vector>

#include "textnorm/src/lib/Text.h"
#include "textnorm/src/tn/en/Mod.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"

namespace txnorm {
namespace {

constexpr WrittenSpoken EN_TIME_ZONE_SUFFIXES[] = {
    {"e.s.t", "EST"}, {"est", "EST"}, {"p.s.t", "PST"}, {"pst", "PST"}, {"c.s.t", "CST"}, {"cst", "CST"},
    {"m.s.t", "MST"}, {"mst", "MST"}, {"g.m.t", "GMT"}, {"gmt", "GMT"}, {"u.t.c", "UTC"}, {"utc", "UTC"}};
constexpr WrittenSpoken EN_MERIDIEM_SUFFIXES[] = {{"a.m.", "AM"}, {"p.m.", "PM"}, {"a.m", "AM"},
                                           {"p.m", "PM"},  {"am", "AM"},   {"pm", "PM"}};

std::string words(std::uint32_t n) { return tn_en_number_to_words(n); }

std::string_view cut_suffix(std::string_view& text, const WrittenSpoken* begin, const WrittenSpoken* end) {
  for (const WrittenSpoken* s = begin; s != end; ++s) {
    if (text.size() >= s->written.size() && text.substr(text.size() - s->written.size()) == s->written) {
      text.remove_suffix(s->written.size());
      return s->spoken;
    }
  }
  return {};
}

std::string unit(std::uint32_t n, std::string_view name) {
  std::string out = words(n) + " " + std::string(name);
  if (n != 1) out += "s";
  return out;
}

std::optional<std::string> colon_reading(std::string_view body, bool meridiem) {
  std::vector<std::uint32_t> values;
  std::size_t start = 0;
  while (true) {
    std::size_t colon = body.find(':', start);
    auto value = parse_digits_u32(body.substr(start, colon == std::string_view::npos ? colon : colon - start));
    if (!value) return std::nullopt;
    values.push_back(*value);
    if (colon == std::string_view::npos) break;
    if (values.size() == 3) return std::nullopt;  // a fourth piece follows
    start = colon + 1;
  }
  if (values.size() == 2) {
    if (values[0] > 23 || values[1] > 59) return std::nullopt;
    return en_clock_words(values[0], values[1], !meridiem);
  }
  if (values.size() == 3) {
    if (values[0] > 23 || values[1] > 59 || values[2] > 59) return std::nullopt;
    return unit(values[0], "hour") + " " + unit(values[1], "minute") + " and " + unit(values[2], "second");
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::uint32_t> parse_digits_u32(std::string_view text) {
  std::string_view t = trim(text);
  if (!en_all_digits(t)) return std::nullopt;
  return parse_u32(t);
}

std::string en_clock_words(std::uint32_t hours, std::uint32_t minutes, bool no_meridiem) {
  std::string h = words(hours);
  if (minutes == 0) return no_meridiem ? h + " o'clock" : h;
  if (minutes < 10) return h + " oh " + words(minutes);
  return h + " " + words(minutes);
}

std::optional<std::string> tn_en_time_expand(std::string_view span) {
  std::string_view trimmed = trim_span(span);
  // A time begins with the digits of its hour, and even "1 : 02 : 03 p.m. est"
  // has only seven words.
  if (trimmed.empty() || !is_ascii_digit(trimmed[0]) || word_count_at_most(trimmed, 8) > 8) return std::nullopt;
  // Full lower-casing, which for ASCII text is ASCII lowering without the
  // case-mapping service.
  bool ascii = std::all_of(trimmed.begin(), trimmed.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  std::string lowered = ascii ? ascii_lower(trimmed) : lower_full(trimmed);
  std::string_view s = lowered;
  std::string_view zone = cut_suffix(s, std::begin(EN_TIME_ZONE_SUFFIXES), std::end(EN_TIME_ZONE_SUFFIXES));
  s = trim_end(s);
  std::string_view meridiem = cut_suffix(s, std::begin(EN_MERIDIEM_SUFFIXES), std::end(EN_MERIDIEM_SUFFIXES));
  std::string_view body = trim(s);
  std::optional<std::string> reading;
  if (body.find(':') != std::string_view::npos) {
    reading = colon_reading(body, !meridiem.empty());
  } else {
    if (meridiem.empty()) return std::nullopt;
    std::size_t dot = body.find('.');
    if (dot != std::string_view::npos) {
      auto h = parse_digits_u32(body.substr(0, dot));
      auto m = parse_digits_u32(body.substr(dot + 1));
      if (!h || !m || *h > 23 || *m > 59) return std::nullopt;
      reading = en_clock_words(*h, *m, false);
    } else {
      auto h = parse_digits_u32(body);
      if (!h || *h >= 24) return std::nullopt;
      reading = words(*h);
    }
  }
  if (!reading) return std::nullopt;
  if (!meridiem.empty()) *reading += " " + std::string(meridiem);
  if (!zone.empty()) *reading += " " + std::string(zone);
  return reading;
}

}  // namespace txnorm
