#include "textnorm/src/tn/en/Money.h"

#include <algorithm>
#include <array>

#include "textnorm/src/lib/RuleHelpers.h"
#include "textnorm/src/lib/Text.h"
#include "textnorm/src/tn/en/Mod.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"

namespace txnorm {
namespace {

struct Currency {
  std::string_view symbol;
  std::string_view major_singular, major_plural, minor_singular, minor_plural;
};
// "US$" before "$": the first symbol the text begins with wins.
constexpr std::array<Currency, 6> EN_CURRENCY_NAMES = {{
    {"US$", "us dollar", "us dollars", "cent", "cents"},
    {"$", "dollar", "dollars", "cent", "cents"},
    {"\xE2\x82\xAC", "euro", "euros", "cent", "cents"},
    {"\xC2\xA3", "pound", "pounds", "penny", "pence"},
    {"\xC2\xA5", "yen", "yen", "sen", "sen"},
    {"\xE2\x82\xA9", "won", "won", "jeon", "jeon"},
}};

constexpr WrittenSpoken kScaleLetters[] = {{"b", "billion"}, {"m", "million"}, {"k", "thousand"}, {"t", "trillion"}};
constexpr std::string_view kScaleWords[] = {"trillion", "billion", "million", "thousand"};
constexpr WrittenSpoken EN_MONEY_RATE_UNITS[] = {{"d", "day"},  {"sec", "second"}, {"min", "minute"},
                                                {"mo", "month"}, {"yr", "year"},  {"wk", "week"},
                                                {"hr", "hour"}};

bool is_amount_text(std::string_view text) {
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || c == ',' || c == '.')) return false;
  }
  return true;
}

// Amounts read as written: an optional sign is not part of an amount text.
std::optional<std::int64_t> parse_amount(std::string_view digits) { return en_parse_digits_i64(digits); }

struct Scaled {
  std::string_view number;
  std::string_view word;
};

std::optional<Scaled> scale_of(std::string_view money) {
  for (std::string_view word : kScaleWords) {
    if (money.size() < word.size() || money.substr(money.size() - word.size()) != word) continue;
    std::string_view number = trim_end(money.substr(0, money.size() - word.size()));
    if (!number.empty() && is_amount_text(number)) return Scaled{number, word};
  }
  if (money.empty()) return std::nullopt;
  char last = money.back();
  if (last >= 'A' && last <= 'Z') last = static_cast<char>(last - 'A' + 'a');
  for (const WrittenSpoken& letter : kScaleLetters) {
    if (letter.written[0] != last) continue;
    std::string_view number = trim_end(money.substr(0, money.size() - 1));
    if (!number.empty() && is_amount_text(number)) return Scaled{number, letter.spoken};
  }
  return std::nullopt;
}

// "one dollar", "five dollars": the singular only for exactly one.
std::string phrase(std::int64_t count, std::string_view singular, std::string_view plural) {
  if (count == 1) return "one " + std::string(singular);
  return en_money_amount_words(count) + " " + std::string(plural);
}

std::optional<std::string> plain_amount(std::string_view amount, const Currency& currency) {
  std::size_t dot = amount.find('.');
  if (dot == std::string_view::npos) {
    auto value = parse_amount(strip_commas(amount));
    if (!value) return std::nullopt;
    return en_money_amount_words(*value) + " " +
           std::string(*value == 1 ? currency.major_singular : currency.major_plural);
  }
  std::string whole = strip_commas(amount.substr(0, dot));
  std::string_view fraction = amount.substr(dot + 1);
  std::string_view significant = fraction;
  while (!significant.empty() && significant.back() == '0') significant.remove_suffix(1);
  if (significant.size() >= 3) {
    std::string digits = en_digits_spoken(fraction);
    if (whole.empty()) return "point " + digits + " " + std::string(currency.major_plural);
    auto value = parse_amount(whole);
    if (!value) return std::nullopt;
    return en_money_amount_words(*value) + " point " + digits + " " + std::string(currency.major_plural);
  }
  std::int64_t units = 0;
  if (!whole.empty()) {
    auto value = parse_amount(whole);
    if (!value) return std::nullopt;
    units = *value;
  }
  std::int64_t minor = 0;
  if (significant.size() == 1) {
    auto d = parse_amount(significant);
    if (!d) return std::nullopt;
    minor = *d * 10;
  } else if (significant.size() == 2) {
    auto d = parse_amount(significant);
    if (!d) return std::nullopt;
    minor = *d;
  }
  if (units == 0 && minor == 0) return "zero " + std::string(currency.major_plural);
  std::string out;
  if (units > 0) out = phrase(units, currency.major_singular, currency.major_plural);
  if (minor > 0) {
    if (!out.empty()) out += " ";
    out += phrase(minor, currency.minor_singular, currency.minor_plural);
  }
  return out;
}

std::optional<std::string> money(std::string_view text) {
  const Currency* currency = nullptr;
  for (const Currency& c : EN_CURRENCY_NAMES) {
    if (text.substr(0, c.symbol.size()) == c.symbol) {
      currency = &c;
      break;
    }
  }
  if (!currency) return std::nullopt;
  std::string_view amount = trim(text.substr(currency->symbol.size()));
  if (amount.empty()) return std::nullopt;
  if (auto scaled = scale_of(amount)) {
    std::string_view number = scaled->number;
    std::string plural(currency->major_plural);
    std::string word(scaled->word);
    if (number.find('.') == std::string_view::npos) {
      auto value = parse_amount(strip_commas(number));
      if (!value) return std::nullopt;
      return tn_en_number_to_words(*value) + " " + word + " " + plural;
    }
    std::size_t dot = number.find('.');
    if (number.find('.', dot + 1) == std::string_view::npos) {
      auto value = parse_amount(number.substr(0, dot));
      if (!value) return std::nullopt;
      return tn_en_number_to_words(*value) + " point " + en_digits_spoken(number.substr(dot + 1)) + " " + word +
             " " + plural;
    }
    // More than one point: the scale is dropped and the number read as an amount.
    return plain_amount(number, *currency);
  }
  if (!is_amount_text(amount)) return std::nullopt;
  return plain_amount(amount, *currency);
}

}  // namespace

std::string en_money_amount_words(std::int64_t n) {
  if (n <= 0) return tn_en_number_to_words(n);
  if (n < 1000) return *tn_en_number_to_words_and(static_cast<U128>(n));
  std::int64_t r = n % 1000;
  std::string head = tn_en_number_to_words(n - r);
  if (r == 0) return head;
  if (r <= 99) return head + " and " + tn_en_number_to_words(r);
  return head + " " + *tn_en_number_to_words_and(static_cast<U128>(r));
}

std::optional<std::string> tn_en_money_expand(std::string_view span) {
  std::string_view text = trim_span(span);
  // A sum of money, the rate form's included, begins with its currency sign.
  if (text.empty() || !std::any_of(EN_CURRENCY_NAMES.begin(), EN_CURRENCY_NAMES.end(),
                                   [&](const Currency& c) { return text.starts_with(c.symbol); })) {
    return std::nullopt;
  }
  // A rate ("$12/hr"): the amount before the slash is always shorter than the
  // text, so the recursion ends.
  std::size_t slash = text.find('/');
  if (slash != std::string_view::npos) {
    std::string_view unit = trim(text.substr(slash + 1));
    for (const WrittenSpoken& rate : EN_MONEY_RATE_UNITS) {
      if (rate.written != unit) continue;
      if (auto amount = tn_en_money_expand(trim(text.substr(0, slash)))) {
        return *amount + " per " + std::string(rate.spoken);
      }
      break;
    }
  }
  return money(text);
}

}  // namespace txnorm
