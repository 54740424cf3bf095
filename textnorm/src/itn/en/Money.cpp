#include "textnorm/src/itn/en/Money.h"

#include <vector>

#include "textnorm/src/itn/en/Cardinal.h"
#include "textnorm/src/itn/en/EnText.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

using en::Int128;

constexpr std::string_view kScales[] = {"trillion", "billion", "million"};

enum class Currency { won, yen, yuan };
struct CurrencyRow {
  Currency currency;
  std::string_view word;  // with its leading space
  std::string_view sign;
};
constexpr CurrencyRow kCurrencies[] = {
    {Currency::won, " won", "\u20A9"},
    {Currency::yen, " yen", "\u00A5"},
    {Currency::yuan, " yuan", ""},
};

std::optional<std::string> cardinal_digits(std::string_view text) {
  auto value = itn_en_cardinal_parse(text);
  if (!value) return std::nullopt;
  return en::to_decimal(*value);
}

// "N.F" from "<number> point <digit words>"; nothing unless both read.
std::optional<std::string> point_amount(std::string_view number_text) {
  std::vector<std::string_view> pieces = en::split_at_every(number_text, " point ");
  if (pieces.size() != 2) return std::nullopt;
  auto n = cardinal_digits(pieces[0]);
  auto f = itn_en_money_digit_words(pieces[1]);
  if (!n || !f) return std::nullopt;
  return *n + "." + *f;
}

// Won, yen and yuan with a scale word; nothing ends the whole step.
std::optional<std::string> large_foreign_amount(std::string_view text) {
  for (const CurrencyRow& row : kCurrencies) {
    if (!text.ends_with(row.word)) continue;
    for (std::string_view scale : kScales) {
      std::string ending = " " + std::string(scale) + std::string(row.word);
      if (!text.ends_with(ending)) continue;
      std::string_view number_text = text.substr(0, text.find(ending));
      if (row.currency != Currency::yuan) {
        auto n = cardinal_digits(number_text);
        if (!n) return std::nullopt;
        return std::string(row.sign) + *n + " " + std::string(scale);
      }
      if (en::split_at_every(number_text, " point ").size() == 2) {
        auto amount = point_amount(number_text);
        if (!amount) return std::nullopt;
        return *amount + " " + std::string(scale) + " yuan";
      }
      auto n = cardinal_digits(number_text);
      if (!n) return std::nullopt;
      return *n + " " + std::string(scale) + " yuan";
    }
  }
  return std::nullopt;
}

std::optional<std::string> large_dollar_amount(std::string_view text, std::string_view trimmed_span) {
  if (!text.ends_with("illion dollars")) return std::nullopt;
  for (std::string_view scale : kScales) {
    std::string ending = " " + std::string(scale) + " dollars";
    if (!text.ends_with(ending)) continue;
    std::string_view number_text = text.substr(0, text.size() - ending.size());
    std::string spoken_scale(en::last_chars(en::drop_last_chars(trimmed_span, 8), scale.size()));
    if (en::contains(number_text, " point ")) {
      auto amount = point_amount(number_text);
      if (!amount) return std::nullopt;
      return "$" + *amount + " " + spoken_scale;
    }
    auto n = cardinal_digits(number_text);
    if (!n) return std::nullopt;
    return "$" + *n + " " + spoken_scale;
  }
  return std::nullopt;
}

std::string dollars_and_cents(Int128 dollars, Int128 cents) {
  return "$" + en::to_decimal(dollars) + "." + en::to_decimal_pad2(cents);
}

// Cut before the first occurrence of `marker` (all of the text when absent).
std::string_view cut_before(std::string_view text, std::string_view marker) {
  return text.substr(0, text.find(marker));
}

}  // namespace

std::optional<std::string> itn_en_money_digit_words(std::string_view text) {
  std::string digits;
  for (std::string_view word : en::split_words(text)) {
    auto digit = itn_en_digit_word_value(word);
    if (!digit) return std::nullopt;
    digits.push_back(*digit);
  }
  return digits;
}

std::optional<__int128> itn_en_money_amount_parse(std::string_view text) {
  std::vector<std::string_view> words = en::split_words(text);
  if (words.size() >= 2 && words.back() == "hundred") {
    bool large_scale = false;
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
      auto it = ITN_EN_SCALES().find(words[i]);
      large_scale = large_scale || (it != ITN_EN_SCALES().end() && it->second >= 1000);
    }
    // "one thousand five hundred": the whole text is the amount (1500).
    if (large_scale) return itn_en_cardinal_parse(text);
    if (auto value = itn_en_cardinal_parse(en::join_words(words, 0, words.size() - 1))) {
      Int128 amount;
      if (__builtin_mul_overflow(*value, static_cast<Int128>(100), &amount)) return std::nullopt;
      return amount;
    }
  }
  if (words.size() >= 2) {
    if (auto first = itn_en_digit_word_value(words[0]); first && *first != '0' && words[0] != "o" &&
                                                          words[0] != "oh") {
      auto rest = itn_en_cardinal_parse(en::join_words(words, 1));
      if (rest && *rest >= 10 && *rest <= 99) return static_cast<Int128>(*first - '0') * 100 + *rest;
    }
  }
  return itn_en_cardinal_parse(text);
}

std::optional<std::string> itn_en_money_tag(std::string_view span) {
  // An amount is made of number words and money words only, and names its
  // currency or cents; most spans of a sentence are turned away at once.
  if (en::is_ascii(span)) {
    bool currency = false;
    bool words_fit = en::for_each_ascii_word(span, [&](std::string_view, std::string_view w) {
      static constexpr std::string_view kCurrencyWords[] = {"dollar", "dollars", "cent", "cents",
                                                            "won",    "yen",     "yuan"};
      for (std::string_view c : kCurrencyWords) {
        if (w == c) return currency = true;
      }
      return itn_en_is_number_word(w) || w == "point" || w == "united" || w == "states";
    });
    if (!words_fit || !currency) return std::nullopt;
  }
  const std::string_view trimmed = en::trim(span);
  const std::string lowered = lower_full(trimmed);
  const std::string_view text = lowered;

  if (text == "one dollars") return std::nullopt;
  if (auto r = large_foreign_amount(text)) return r;
  if (auto r = large_dollar_amount(text, trimmed)) return r;

  // Decimal dollars: "one point zero five dollars" -> "$1.05".
  bool skip_point_dollars = false;
  if (text.ends_with(" dollars") && en::contains(text, " point ")) {
    std::string_view amount = cut_before(text, " dollars");
    if (std::size_t at = amount.find(" point "); at != std::string_view::npos) {
      std::string_view integer_text = amount.substr(0, at);
      std::optional<std::string> integer = std::string();
      if (!integer_text.empty()) integer = cardinal_digits(integer_text);
      auto fraction = itn_en_money_digit_words(amount.substr(at + 7));
      if (integer && fraction) return "$" + *integer + "." + *fraction;
      skip_point_dollars = true;
    }
  }
  // "point five dollars" -> "$.5".
  if (!skip_point_dollars && text.starts_with("point ") && text.ends_with(" dollars") && text.size() >= 14) {
    if (auto digits = itn_en_money_digit_words(text.substr(6, text.size() - 6 - 8))) return "$." + *digits;
  }

  // Dollars and cents joined by "and".
  bool joined_failed = false;
  for (std::string_view phrase : {" united states dollars and ", " dollar and ", " dollars and "}) {
    std::size_t at = text.find(phrase);
    if (at == std::string_view::npos || !(text.ends_with(" cents") || text.ends_with(" cent"))) continue;
    auto dollars = itn_en_cardinal_parse(text.substr(0, at));
    auto cents = itn_en_cardinal_parse(cut_before(cut_before(text.substr(at + phrase.size()), " cents"), " cent"));
    if (dollars && cents) return dollars_and_cents(*dollars, *cents);
    joined_failed = true;
    break;
  }

  // "twenty dollars fifty", "five dollars five cents".
  if (!joined_failed) {
    if (std::size_t at = text.find(" dollars "); at != std::string_view::npos) {
      auto dollars = itn_en_cardinal_parse(text.substr(0, at));
      std::string_view rest = text.substr(at + 9);
      std::optional<Int128> cents;
      if (rest.size() >= 6 && text.ends_with(" cents")) {
        cents = itn_en_cardinal_parse(cut_before(rest, " cents"));
      } else {
        cents = itn_en_cardinal_parse(rest);
        if (cents && (*cents < 1 || *cents > 99)) cents.reset();
      }
      if (dollars && cents) return dollars_and_cents(*dollars, *cents);
    }
  }

  // Whole dollars.
  std::optional<Int128> amount;
  if (text.ends_with(" dollar")) {
    amount = itn_en_money_amount_parse(cut_before(text, " dollar"));
  } else if (text.ends_with(" dollars")) {
    amount = itn_en_money_amount_parse(cut_before(text, " dollars"));
  }
  if (amount) return "$" + en::to_decimal(*amount);

  // Cents alone.
  if (text == "one cent") return "$0.01";
  if (text.ends_with(" cents")) {
    if (auto cents = itn_en_cardinal_parse(cut_before(text, " cents"))) return "$0." + en::to_decimal_pad2(*cents);
  }
  return std::nullopt;
}

}  // namespace txnorm
