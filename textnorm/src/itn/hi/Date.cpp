#include "textnorm/src/itn/hi/Date.h"

#include <array>

#include "textnorm/src/itn/hi/Cardinal.h"
#include "textnorm/src/itn/hi/HiText.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

using Tokens = std::vector<std::string_view>;

constexpr std::array<std::string_view, 13> kMonths = {
    "जनवरी", "फरवरी", "फ़रवरी", "मार्च", "अप्रैल", "मई", "जून",
    "जुलाई", "अगस्त", "सितंबर", "अक्टूबर", "नवंबर", "दिसंबर",
};

std::string D(std::int64_t value) { return itn_hi_devanagari_number(value); }

// The year, with the era marker after it when there is one, as one piece;
// returns the position after what was used.
std::size_t emit_year(const Tokens& tokens, std::int64_t year, std::size_t after, hi::Pieces& out) {
  if (auto era = itn_hi_era_marker(tokens, after)) {
    out.push_back(D(year) + " " + std::string(era->first));
    return era->second;
  }
  out.push_back(D(year));
  return after;
}

}  // namespace

bool itn_hi_is_month(std::string_view word) {
  for (std::string_view m : kMonths) {
    if (m == word) return true;
  }
  return false;
}

std::optional<std::pair<std::string_view, std::size_t>> itn_hi_era_marker(const Tokens& tokens,
                                                                          std::size_t position) {
  if (position >= tokens.size()) return std::nullopt;
  if (tokens[position] == "ईसा" && position + 1 < tokens.size() && tokens[position + 1] == "पूर्व") {
    return std::make_pair(std::string_view("ई.पू."), position + 2);
  }
  if (tokens[position] == "ईसवी" || tokens[position] == "ईस्वी") {
    return std::make_pair(std::string_view("ई."), position + 1);
  }
  return std::nullopt;
}

std::optional<std::pair<std::int64_t, std::size_t>> itn_hi_number_run(const Tokens& tokens, std::size_t position) {
  std::size_t end = position;
  while (end < tokens.size() && itn_hi_is_number_like(tokens[end])) ++end;
  if (end == position) return std::nullopt;
  auto value = itn_hi_parse_with_fraction(Tokens(tokens.begin() + position, tokens.begin() + end));
  if (!value) return std::nullopt;
  return std::make_pair(*value, end);
}

std::string itn_hi_date_tag(std::string_view text) {
  Tokens tokens = hi::split_tokens(text);
  if (tokens.empty()) return std::string(text);
  hi::Pieces out;
  std::size_t n = tokens.size();
  for (std::size_t a = 0; a < n;) {
    std::string_view token = tokens[a];
    if ((token == "सन" || token == "वर्ष") && a + 1 < n) {
      if (auto run = itn_hi_number_run(tokens, a + 1)) {
        out.emplace_back(token);
        out.push_back(D(run->first));
        a = run->second;
        continue;
      }
    }
    if (itn_hi_is_month(token)) {
      if (a + 2 < n && tokens[a + 1] == "की") {
        if (auto run = itn_hi_number_run(tokens, a + 2)) {
          out.emplace_back(token);
          out.push_back(D(run->first));
          a = run->second;
          continue;
        }
      }
      if (a + 1 == n) {
        out.emplace_back(token);
        ++a;
        continue;
      }
      if (auto run = itn_hi_number_run(tokens, a + 1)) {
        out.push_back(std::string(token) + " " + D(run->first));
        a = run->second;
        continue;
      }
      auto day = itn_hi_number_value(tokens[a + 1]);
      if (day && *day >= 1 && *day <= 31 && a + 2 < n) {
        if (auto year = itn_hi_number_run(tokens, a + 2)) {
          out.push_back(std::string(token) + " " + D(*day) + ",");
          a = emit_year(tokens, year->first, year->second, out);
          continue;
        }
      }
      out.emplace_back(token);
      ++a;
      continue;
    }
    if (itn_hi_is_number_like(token)) {
      auto first = itn_hi_number_run(tokens, a);
      if (first && first->second < n) {
        std::size_t c = first->second;
        std::int64_t f = first->first;
        if (itn_hi_is_month(tokens[c])) {
          if (auto year = itn_hi_number_run(tokens, c + 1)) {
            out.push_back(D(f) + " " + std::string(tokens[c]) + ",");
            a = emit_year(tokens, year->first, year->second, out);
          } else {
            out.push_back(D(f) + " " + std::string(tokens[c]));
            a = c + 1;
          }
          continue;
        }
        if (tokens[c] == "से") {
          if (auto to = itn_hi_number_run(tokens, c + 1)) {
            std::size_t after = to->second;
            std::string piece = D(f) + "-" + D(to->first);
            if (auto era = itn_hi_era_marker(tokens, after)) {
              piece += hi::concat({" ", era->first});
              after = era->second;
            }
            if (after < n && tokens[after] == "तक") {
              piece += " तक";
              ++after;
            }
            out.push_back(std::move(piece));
            a = after;
            continue;
          }
        }
        if (auto era = itn_hi_era_marker(tokens, c)) {
          out.push_back(D(f) + " " + std::string(era->first));
          a = era->second;
          continue;
        }
      }
    }
    out.emplace_back(token);
    ++a;
  }
  return hi::join(out);
}

}  // namespace txnorm
