#include "textnorm/src/itn/hi/Fraction.h"

#include <array>

#include "textnorm/src/itn/hi/Cardinal.h"
#include "textnorm/src/itn/hi/HiText.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

using Tokens = std::vector<std::string_view>;

constexpr std::string_view kOver = "बटा";
constexpr std::string_view kAnd = "सही";
constexpr std::size_t kMaxScan = 12;

constexpr std::array<std::string_view, 5> kTimeWords = {"बजे", "बजकर", "बजके", "घंटा", "घंटे"};

std::optional<std::int64_t> parse_range(const Tokens& tokens, std::size_t from, std::size_t to) {
  return itn_hi_parse_with_fraction(Tokens(tokens.begin() + from, tokens.begin() + to));
}

// The bare fraction a fraction word stands for on its own.
std::string_view bare_fraction(std::string_view word) {
  if (word == "सवा") return "१/४";
  if (word == "साढ़े") return "१/२";
  return "३/४";  // पौन, पौने, पौना
}

}  // namespace

bool itn_hi_is_time_word(std::string_view word) {
  for (std::string_view w : kTimeWords) {
    if (w == word) return true;
  }
  return false;
}

std::optional<std::pair<std::string, std::size_t>> itn_hi_parse_bata_fraction(const Tokens& tokens,
                                                                               std::size_t position) {
  std::size_t limit = std::min(tokens.size(), position + kMaxScan);
  std::size_t over = tokens.size();
  for (std::size_t k = position; k < limit; ++k) {
    if (tokens[k] == kOver) {
      over = k;
      break;
    }
    if (!itn_hi_is_number_like(tokens[k])) return std::nullopt;
  }
  if (over == tokens.size() || over == position || over + 1 >= tokens.size()) return std::nullopt;
  auto numerator = parse_range(tokens, position, over);
  if (!numerator) return std::nullopt;
  std::size_t end = over + 1;
  while (end < tokens.size() && itn_hi_is_number_like(tokens[end])) ++end;
  if (end == over + 1) return std::nullopt;
  auto denominator = parse_range(tokens, over + 1, end);
  if (!denominator) return std::nullopt;
  return std::make_pair(itn_hi_devanagari_number(*numerator) + "/" + itn_hi_devanagari_number(*denominator),
                        end - position);
}

bool itn_hi_run_has_scale(const Tokens& tokens, std::size_t position) {
  for (std::size_t k = position; k < tokens.size() && itn_hi_is_number_like(tokens[k]); ++k) {
    if (itn_hi_scale_word_value(tokens[k])) return true;
  }
  return false;
}

std::string itn_hi_fraction_tag(std::string_view text) {
  Tokens tokens = hi::split_tokens(text);
  if (tokens.empty()) return std::string(text);
  hi::Pieces out;
  for (std::size_t o = 0; o < tokens.size();) {
    std::string_view token = tokens[o];
    bool has_next = o + 1 < tokens.size();
    std::string_view next = has_next ? tokens[o + 1] : std::string_view();

    if (token == "आधा" || token == "पाव") {
      out.emplace_back(token == "आधा" ? "१/२" : "१/४");
      ++o;
      continue;
    }
    if (auto n = itn_hi_number_value(token); n && has_next && (next == "चौथाई" || next == "तिहाई")) {
      out.push_back(itn_hi_devanagari_number(*n) + (next == "चौथाई" ? "/४" : "/३"));
      o += 2;
      continue;
    }
    // Mixed number: X सही followed by a बटा fraction.
    {
      std::size_t limit = std::min(tokens.size(), o + kMaxScan);
      std::size_t end = o;
      while (end < limit && end - o < kMaxScan - 1 && itn_hi_is_number_like(tokens[end])) ++end;
      if (end > o && end < limit && tokens[end] == kAnd) {
        auto whole = parse_range(tokens, o, end);
        auto fraction = itn_hi_parse_bata_fraction(tokens, end + 1);
        if (whole && fraction) {
          out.push_back(itn_hi_devanagari_number(*whole) + " " + fraction->first);
          o = end + 1 + fraction->second;
          continue;
        }
      }
    }
    if (auto fraction = itn_hi_parse_bata_fraction(tokens, o)) {
      out.push_back(fraction->first);
      o += fraction->second;
      continue;
    }
    if (itn_hi_is_fraction_word(token)) {
      if (token == "ढाई" || token == "डेढ़") {
        if (has_next && (itn_hi_is_number_like(next) || itn_hi_is_time_word(next))) {
          out.emplace_back(token);
        } else {
          out.emplace_back(token == "ढाई" ? "२ १/२" : "१ १/२");
        }
        ++o;
        continue;
      }
      if (!has_next) {
        out.emplace_back(bare_fraction(token));
        ++o;
        continue;
      }
      if (itn_hi_run_has_scale(tokens, o + 1) || itn_hi_is_time_word(next)) {
        out.emplace_back(token);
        ++o;
        continue;
      }
      std::size_t end = o + 1;
      while (end < tokens.size() && (itn_hi_number_value(tokens[end]) || itn_hi_scale_word_value(tokens[end]))) {
        ++end;
      }
      std::optional<std::int64_t> x;
      if (end > o + 1) x = parse_range(tokens, o + 1, end);
      if (x) {
        if (token == "सवा") {
          out.push_back(itn_hi_devanagari_number(*x) + " १/४");
        } else if (token == "साढ़े") {
          out.push_back(itn_hi_devanagari_number(*x) + " १/२");
        } else {
          out.push_back(itn_hi_devanagari_number(*x - 1) + " ३/४");
        }
        o = end;
        continue;
      }
      out.emplace_back(bare_fraction(token));
      ++o;
      continue;
    }
    out.emplace_back(token);
    ++o;
  }
  return hi::join(out);
}

}  // namespace txnorm
