#include "textnorm/src/itn/hi/Time.h"

#include "textnorm/src/itn/hi/Cardinal.h"
#include "textnorm/src/itn/hi/HiText.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

using Tokens = std::vector<std::string_view>;

bool is_oclock(std::string_view w) { return w == "बजे" || w == "बजकर" || w == "बजके"; }

bool is_number_or_scale(std::string_view w) {
  return itn_hi_number_value(w).has_value() || itn_hi_scale_word_value(w).has_value();
}

// A word that makes a number before it part of a larger number or a quantity.
bool continues_number(std::string_view w) { return itn_hi_is_number_like(w) || itn_hi_is_unit_word(w); }

bool all_devanagari_digits(std::string_view piece) {
  if (piece.empty() || piece.size() % 3 != 0) return false;
  for (std::size_t at = 0; at < piece.size(); at += 3) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(piece[at + k]); };
    if (b(0) != 0xE0 || b(1) != 0xA5 || b(2) < 0xA6 || b(2) > 0xAF) return false;
  }
  return true;
}

std::string D(std::int64_t v) { return itn_hi_devanagari_number(v); }

// Hours, then two-digit minutes ("००" when missing), then seconds when given.
std::string format_clock(std::int64_t hours, std::optional<std::int64_t> minutes,
                         std::optional<std::int64_t> seconds) {
  std::string out = D(hours) + ":" + (minutes ? itn_hi_two_digit(*minutes) : std::string("००"));
  if (seconds) out += hi::concat({":", itn_hi_two_digit(*seconds)});
  return out;
}

// The minutes and seconds after position `from`: values and the position after them.
struct MinutesSeconds {
  std::optional<std::int64_t> minutes;
  std::optional<std::int64_t> seconds;
  std::size_t end;
};

MinutesSeconds minutes_seconds(const Tokens& tokens, std::size_t from) {
  MinutesSeconds r{std::nullopt, std::nullopt, from};
  if (auto m = itn_hi_number_before_unit(tokens, from, itn_hi_is_minute_word)) {
    r.minutes = m->first;
    r.end = m->second;
  }
  if (auto s = itn_hi_number_before_unit(tokens, r.end, itn_hi_is_second_word)) {
    r.seconds = s->first;
    r.end = s->second;
  }
  return r;
}

// Rule A: fraction words before an hour. The written form and the tokens used.
std::optional<std::pair<std::string, std::size_t>> fraction_time(const Tokens& tokens, std::size_t i) {
  std::string_view w = tokens[i];
  bool has_next = i + 1 < tokens.size();
  bool has_after = i + 2 < tokens.size();
  std::string_view next = has_next ? tokens[i + 1] : std::string_view();
  std::string_view after = has_after ? tokens[i + 2] : std::string_view();
  if (w == "ढाई" || w == "डेढ़") {
    if (has_next && (is_oclock(next) || next == "घंटा")) return std::make_pair(w == "ढाई" ? "२:३०" : "१:३०", 2);
    return std::nullopt;
  }
  auto h = has_next ? itn_hi_number_value(next) : std::nullopt;
  if (!h) return std::nullopt;
  if (w == "सवा") {
    if (*h >= 1 && *h <= 24 && has_after && is_oclock(after)) return std::make_pair(D(*h) + ":१५", 3);
    return std::nullopt;
  }
  bool quarter_to = w == "पौन" || w == "पौने" || w == "पौना";
  if (w != "साढ़े" && !quarter_to) return std::nullopt;
  std::int64_t low = quarter_to ? 2 : 1;
  if (*h < low || *h > 24) return std::nullopt;
  std::string written = quarter_to ? D(*h - 1) + ":४५" : D(*h) + ":३०";
  if (has_after && (is_oclock(after) || (quarter_to && after == "घंटा"))) return std::make_pair(written, 3);
  if (!has_after || !continues_number(after)) return std::make_pair(written, 2);
  return std::nullopt;
}

}  // namespace

std::optional<std::pair<std::int64_t, std::size_t>> itn_hi_number_before_unit(const Tokens& tokens,
                                                                               std::size_t position,
                                                                               bool (*is_unit)(std::string_view)) {
  std::size_t end = position;
  while (end < tokens.size() && itn_hi_is_number_like(tokens[end])) ++end;
  if (end == position || end >= tokens.size() || !is_unit(tokens[end])) return std::nullopt;
  auto value = itn_hi_parse_with_fraction(Tokens(tokens.begin() + position, tokens.begin() + end));
  if (!value) return std::nullopt;
  return std::make_pair(*value, end + 1);
}

std::string itn_hi_two_digit(std::int64_t value) {
  std::string ascii = std::to_string(value);
  if (value >= 0 && ascii.size() < 2) ascii.insert(0, 1, '0');
  std::string out;
  itn_hi_localize_digits(ascii, out);
  return out;
}

std::string itn_hi_time_tag(std::string_view text) {
  Tokens tokens = hi::split_tokens(text);
  if (tokens.empty()) return std::string(text);
  hi::Pieces out;
  std::size_t n = tokens.size();
  for (std::size_t i = 0; i < n;) {
    std::string_view w = tokens[i];
    if (itn_hi_is_fraction_word(w)) {
      if (auto a = fraction_time(tokens, i)) {
        out.push_back(std::move(a->first));
        i += a->second;
        continue;
      }
    }
    if (itn_hi_is_number_like(w)) {
      if (auto m = itn_hi_number_before_unit(tokens, i, itn_hi_is_minute_word)) {
        if (auto s = itn_hi_number_before_unit(tokens, m->second, itn_hi_is_second_word)) {
          out.push_back(hi::concat({"००:", itn_hi_two_digit(m->first), ":", itn_hi_two_digit(s->first)}));
          i = s->second;
          continue;
        }
      }
    }
    // After a fraction word that gave no time, the number is that word's and no hour of its own.
    bool after_fraction = i > 0 && itn_hi_is_fraction_word(tokens[i - 1]);
    if (is_number_or_scale(w) && !after_fraction) {
      std::size_t b = i;
      while (b < n && is_number_or_scale(tokens[b])) ++b;
      if (b < n && (is_oclock(tokens[b]) || tokens[b] == "घंटा")) {
        if (auto h = itn_hi_parse_with_fraction(Tokens(tokens.begin() + i, tokens.begin() + b))) {
          MinutesSeconds ms = minutes_seconds(tokens, b + 1);
          if (is_oclock(tokens[b])) {
            out.push_back(format_clock(*h, ms.minutes, ms.seconds));
            i = ms.end;
            continue;
          }
          if (ms.minutes || ms.seconds) {
            out.push_back(format_clock(*h, ms.minutes, ms.seconds));
            i = ms.end;
            continue;
          }
        }
      }
    }
    if (auto h = itn_hi_number_value(w); h && *h >= 1 && *h <= 24 && i + 1 < n) {
      auto minutes = itn_hi_number_value(tokens[i + 1]);
      bool after_ok = i + 2 >= n || !continues_number(tokens[i + 2]);
      bool last_ok = out.empty() || !all_devanagari_digits(out.back());
      bool prev_ok = i == 0 || !is_number_or_scale(tokens[i - 1]);
      if (minutes && *minutes >= 10 && *minutes <= 59 && after_ok && last_ok && prev_ok) {
        out.push_back(D(*h) + ":" + itn_hi_two_digit(*minutes));
        i += 2;
        continue;
      }
    }
    out.emplace_back(w);
    ++i;
  }
  return hi::join(out);
}

}  // namespace txnorm
