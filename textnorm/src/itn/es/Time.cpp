#include "textnorm/src/itn/es/Time.h"

#include <vector>

#include "textnorm/src/itn/es/Cardinal.h"
#include "textnorm/src/itn/es/EsText.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

using es::Int128;

struct Clock {
  std::string_view article;
  Int128 hour;
  Int128 minutes;
};

Int128 floor_mod(Int128 value, Int128 modulus) {
  Int128 r = value % modulus;
  return r < 0 ? r + modulus : r;
}

Int128 floor_div(Int128 value, Int128 divisor) {
  Int128 q = value / divisor;
  if ((value % divisor != 0) && ((value < 0) != (divisor < 0))) --q;
  return q;
}

// h hours less m minutes, on a 24-hour clock.
std::optional<Clock> minutes_before(Int128 h, Int128 m) {
  Int128 s = 0;
  if (__builtin_mul_overflow(h, static_cast<Int128>(60), &s) || __builtin_sub_overflow(s, m, &s)) {
    return std::nullopt;
  }
  Int128 hour = floor_mod(floor_div(s, 60), 24);
  Int128 minutes = floor_mod(s, 60);
  return Clock{hour == 1 ? "la" : "las", hour, minutes};
}

std::string pad2(Int128 value) { return es::to_decimal_pad2(value); }

std::string_view article_for(Int128 hour, std::string_view spoken) { return hour == 1 ? "la" : spoken; }

}  // namespace

std::optional<__int128> itn_es_hour_value(std::string_view text) {
  std::string_view t = trim(text);
  if (t == "un" || t == "una" || t == "uno") return 1;
  if (t == "cero") return 0;
  return itn_es_number_words(t);
}

std::optional<__int128> itn_es_minute_value(std::string_view text) {
  std::string_view t = trim(text);
  if (t == "media") return 30;
  if (t == "cuarto" || t == "un cuarto") return 15;
  return itn_es_number_words(t);
}

std::string itn_es_time_format(std::string_view article, __int128 hour, __int128 minutes,
                               const std::optional<std::string>& day_part,
                               const std::optional<std::string>& zone) {
  std::string out(article);
  out += ' ';
  out += es::to_decimal(hour);
  if (minutes > 0 || day_part) {
    out += ':';
    out += pad2(minutes);
  }
  if (day_part) out += " " + *day_part;
  if (zone) out += " " + *zone;
  return out;
}

std::optional<std::string> itn_es_time_tag(std::string_view span) {
  const std::string& lowered = es::prepare(span);
  std::string_view t = lowered;

  if (std::size_t at = t.find(" para las "); at != std::string_view::npos) {
    auto hour = itn_es_hour_value(t.substr(at + 10));
    auto minutes = itn_es_minute_value(t.substr(0, at));
    if (hour && minutes) {
      if (auto clock = minutes_before(*hour, *minutes)) {
        return std::string(clock->article) + " " + es::to_decimal(clock->hour) + ":" + pad2(clock->minutes);
      }
    }
  }

  if (t.ends_with(" de la tarde")) {
    std::string_view rest = trim(es::drop_suffix(t, " de la tarde"));
    if (rest.ends_with(" y media")) {
      if (auto hour = itn_es_hour_value(trim(es::drop_suffix(rest, " y media")))) {
        return es::to_decimal(*hour) + ":30 p.m.";
      }
    }
  }

  std::string_view article;
  std::string_view r;
  if (t.starts_with("la ")) {
    article = "la";
    r = trim(t.substr(3));
  } else if (t.starts_with("las ")) {
    article = "las";
    r = trim(t.substr(4));
  } else {
    return std::nullopt;
  }

  std::optional<std::string> zone;
  for (auto [phrase, sign] : {std::pair<std::string_view, std::string_view>{" u t c más ", "UTC+"},
                              std::pair<std::string_view, std::string_view>{" u t c menos ", "UTC-"}}) {
    std::size_t at = r.find(phrase);
    if (at == std::string_view::npos) continue;
    if (auto n = itn_es_number_words(r.substr(at + phrase.size()))) {
      zone = std::string(sign) + es::to_decimal(*n);
      r = r.substr(0, at);
      break;
    }
  }

  std::optional<std::string> day_part;
  r = trim(r);
  if (r.ends_with(" a eme")) {
    day_part = "a.m.";
    r = es::drop_suffix(r, " a eme");
  } else if (r.ends_with(" pe eme")) {
    day_part = "p.m.";
    r = es::drop_suffix(r, " pe eme");
  }
  r = trim(r);
  if (r.ends_with(" de la tarde")) {
    if (!day_part) day_part = "p.m.";
    r = es::drop_suffix(r, " de la tarde");
  } else if (r.ends_with(" de la mañana")) {
    if (!day_part) day_part = "a.m.";
    r = es::drop_suffix(r, " de la mañana");
  }
  std::string_view o = trim(r);

  if (std::size_t at = o.find(" menos "); at != std::string_view::npos) {
    auto hour = itn_es_hour_value(o.substr(0, at));
    auto minutes = itn_es_minute_value(o.substr(at + 7));
    if (hour && minutes) {
      if (auto clock = minutes_before(*hour, *minutes)) {
        return itn_es_time_format(clock->article, clock->hour, clock->minutes, day_part, zone);
      }
    }
  }
  for (auto [ending, minutes] : {std::pair<std::string_view, int>{" y cuarto", 15},
                                 std::pair<std::string_view, int>{" y media", 30}}) {
    if (!o.ends_with(ending)) continue;
    auto hour = itn_es_hour_value(es::drop_suffix(o, ending));
    if (!hour) return std::nullopt;
    return itn_es_time_format(article_for(*hour, article), *hour, minutes, day_part, zone);
  }
  for (std::string_view joint : {" y ", " con "}) {
    std::size_t at = o.find(joint);
    if (at == std::string_view::npos) continue;
    auto hour = itn_es_hour_value(o.substr(0, at));
    auto minutes = itn_es_number_words(o.substr(at + joint.size()));
    if (hour && minutes && *minutes < 60) {
      return itn_es_time_format(article_for(*hour, article), *hour, *minutes, day_part, zone);
    }
  }
  std::vector<std::string_view> words = split_white_space(o);
  if (words.empty()) return std::nullopt;
  auto hour = itn_es_hour_value(words[0]);
  if (!hour) return std::nullopt;
  if (words.size() >= 2) {
    auto minutes = itn_es_number_words(es::join_words(words, 1, words.size()));
    if (!minutes || *minutes < 1 || *minutes > 59) return std::nullopt;
    return itn_es_time_format(article_for(*hour, article), *hour, *minutes, day_part, zone);
  }
  if (!day_part) return std::nullopt;
  return itn_es_time_format(article_for(*hour, article), *hour, 0, day_part, zone);
}

}  // namespace txnorm
