#include "textnorm/src/itn/hi/Money.h"

#include <algorithm>
#include <array>

#include "textnorm/src/itn/hi/Cardinal.h"
#include "textnorm/src/itn/hi/HiText.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

using Tokens = std::vector<std::string_view>;

struct Currency {
  std::array<std::string_view, 4> phrases;  // unused phrases are empty
  std::string_view symbol;
};

// In matching order: a longer phrase ending in a shorter currency name
// ("त्रिनिदाद और टोबैगो डॉलर") comes before that name.
constexpr std::array<Currency, 23> kCurrencies = {{
    {{"अल्जीरियाई दिनार"}, "دج"},
    {{"बेलारूसी रूबल"}, "br"},
    {{"चीनी युआन"}, "元"},
    {{"आर्मेनियाई ड्राम"}, "֏"},
    {{"अरूबान फ्लोरिन"}, "ƒ"},
    {{"त्रिनिदाद और टोबैगो डॉलर"}, "tt$"},
    {{"तुर्की लिरा"}, "₺"},
    {{"युगांडा शिलिंग"}, "ush"},
    {{"यूक्रेनी ग्रिव्ना"}, "₴"},
    {{"वेनेजुएलन बोलिवार"}, "bs."},
    {{"साइप्रस पाउंड"}, "cyp"},
    {{"बहरीन दिरहम"}, ".د.ب"},
    {{"अजरबैजानी मनात"}, "₼"},
    {{"बुरुंडी फ्रैंक"}, "fbu"},
    {{"कैमन आइलैंड्स डॉलर"}, "ci$"},
    {{"लिलांगेनी"}, "l"},
    {{"बिटकॉइन"}, "₿"},
    {{"वॉन"}, "₩"},
    {{"लीरा"}, "₺"},
    {{"यूरो"}, "€"},
    {{"डॉलर"}, "$"},
    {{"रुपये", "रुपए", "रुपिया", "रुपेया"}, "₹"},
    {{"पैसे", "पैसा"}, "p"},
}};

constexpr std::string_view kPoint = "दशमलव";
constexpr std::size_t kMaxAmount = 19;

bool is_paise_word(std::string_view w) { return w == "पैसे" || w == "पैसा"; }

// Every phrase of the currency table in matching order, built once.
const std::vector<hi::SplitPhrase>& split_phrases() {
  static const std::vector<hi::SplitPhrase> phrases = hi::split_phrases_of(kCurrencies);
  return phrases;
}

std::optional<std::string> amount(const Tokens& tokens, std::size_t s, std::size_t p) {
  auto point = std::find(tokens.begin() + s, tokens.begin() + p, kPoint);
  auto number_like = [&](auto from, auto to) { return std::all_of(from, to, itn_hi_is_number_like); };
  if (point == tokens.begin() + p) {
    if (!number_like(tokens.begin() + s, point)) return std::nullopt;
    auto value = itn_hi_parse_with_fraction(Tokens(tokens.begin() + s, point));
    if (!value) return std::nullopt;
    return itn_hi_devanagari_number(*value);
  }
  if (point == tokens.begin() + s || !number_like(tokens.begin() + s, point)) return std::nullopt;
  auto whole = itn_hi_parse_with_fraction(Tokens(tokens.begin() + s, point));
  if (!whole) return std::nullopt;
  std::vector<int> digits;
  for (auto it = point + 1; it != tokens.begin() + p; ++it) {
    auto v = itn_hi_number_value(*it);
    if (!v || *v >= 10) return std::nullopt;
    digits.push_back(static_cast<int>(*v));
  }
  std::string out = itn_hi_devanagari_number(*whole) + ".";
  itn_hi_append_devanagari_digits(digits, out);
  return out;
}

}  // namespace

std::optional<std::pair<std::string, std::size_t>> itn_hi_paise_after(const Tokens& tokens, std::size_t position) {
  std::size_t end = position;
  while (end < tokens.size() && (itn_hi_is_number_like(tokens[end]) || tokens[end] == kPoint)) ++end;
  if (end == position || end >= tokens.size() || !is_paise_word(tokens[end])) return std::nullopt;
  auto value = itn_hi_parse_with_fraction(Tokens(tokens.begin() + position, tokens.begin() + end));
  if (!value) return std::nullopt;
  std::string written;
  if (*value >= 0 && *value < 10) written = "०";
  written += itn_hi_devanagari_number(*value);
  return std::make_pair(std::move(written), end + 1 - position);
}

std::string itn_hi_money_tag(std::string_view text) {
  Tokens tokens = hi::split_tokens(text);
  if (tokens.empty()) return std::string(text);
  hi::Pieces out;
  for (std::size_t s = 0; s < tokens.size();) {
    // An amount opens with a number-like word; it never starts right after
    // the decimal word, whose digits belong to the number before it
    // ("पाँच दशमलव पचास डॉलर" is no amount).
    if (!itn_hi_is_number_like(tokens[s]) || (s > 0 && tokens[s - 1] == kPoint)) {
      out.emplace_back(tokens[s]);
      ++s;
      continue;
    }
    bool done = false;
    std::size_t limit = std::min(s + kMaxAmount + 1, tokens.size());
    for (std::size_t p = s + 1; p < limit && !done; ++p) {
      for (const hi::SplitPhrase& phrase : split_phrases()) {
        if (!hi::words_at(phrase.words, tokens, p)) continue;
        auto a = amount(tokens, s, p);
        if (!a) continue;
        std::size_t q = p + phrase.words.size();
        std::string piece = std::string(phrase.symbol) + *a;
        if (phrase.symbol == "₹") {
          auto paise = itn_hi_paise_after(tokens, q);
          std::size_t from = q;
          if (!paise && q < tokens.size() && tokens[q] == "और") {
            from = q + 1;
            paise = itn_hi_paise_after(tokens, from);
          }
          if (paise) {
            piece += "." + paise->first;
            q = from + paise->second;
          }
        }
        out.push_back(std::move(piece));
        s = q;
        done = true;
        break;
      }
    }
    if (!done) {
      out.emplace_back(tokens[s]);
      ++s;
    }
  }
  return hi::join(out);
}

}  // namespace txnorm
