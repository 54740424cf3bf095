#include "textnorm/src/itn/de/Money.h"

#include <iterator>
#include <utility>

#include "textnorm/src/itn/de/Cardinal.h"
#include "textnorm/src/itn/de/DeText.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

using de::Int128;
using de::LoweredSpan;

struct Currency {
  std::string_view words[2];
  std::string_view symbol;
  std::string_view subunits[2];
};

// ITN_DE_CURRENCIES: currency words and subunit words in test order.
constexpr Currency kCurrencies[] = {
    {{"dollar", "dollars"}, "$", {"cent", "cents"}},
    {{"euro", "euros"}, "€", {"cent", "cents"}},
    {{"pfund", ""}, "£", {"pence", "penny"}},
};

constexpr std::string_view kScaleWords[] = {"millionen", "million", "milliarden",
                                            "milliarde", "billionen", "billion"};

// The currency words of all currencies in test order, each with its symbol.
constexpr std::pair<std::string_view, std::string_view> kCurrencyWords[] = {
    {"dollar", "$"}, {"dollars", "$"}, {"euro", "€"}, {"euros", "€"}, {"pfund", "£"}};

std::optional<std::string_view> scale_ending(std::string_view text) {
  for (std::string_view scale : kScaleWords) {
    if (text.ends_with(scale)) return text.substr(text.size() - scale.size());
  }
  return std::nullopt;
}

// "komma" splits an amount into its integer part and digit words.
std::optional<std::string> comma_amount(std::string_view amount) {
  std::size_t at = amount.find("komma");
  auto integer = de::amount_value(trim(amount.substr(0, at)));
  auto digits = itn_de_digit_words(trim(amount.substr(at + 5)));
  if (!integer || !digits) return std::nullopt;
  return de::to_decimal(*integer) + "," + *digits;
}

// Form 1: a scale word before the currency ("fünf millionen euro" -> "€5 millionen").
std::optional<std::string> scale_before_currency(std::string_view t, const LoweredSpan& span) {
  for (const auto& [word, symbol] : kCurrencyWords) {
    if (!t.ends_with(word)) continue;
    std::string_view a = trim(de::drop_suffix(t, word));
    auto scale = scale_ending(a);
    if (!scale) continue;
    std::string_view x = trim(de::drop_suffix(a, *scale));
    // "eine milliarde fünfhundert millionen euro" is no multiple of a million:
    // the plain amount reads it whole.
    if (de::has_large_scale_group(x)) return std::nullopt;
    std::string number;
    if (de::contains(x, "komma")) {
      auto amount = comma_amount(x);
      if (!amount) return std::nullopt;
      number = *amount;
    } else {
      auto value = de::amount_value(x);
      if (!value) return std::nullopt;
      number = de::to_decimal(*value);
    }
    return std::string(symbol) + number + " " + span.original(*scale);
  }
  return std::nullopt;
}

// Form 2: "drei komma neun neun euro" -> "€3,99".
std::optional<std::string> decimal_comma(std::string_view t) {
  if (!de::contains(t, "komma")) return std::nullopt;
  for (const auto& [word, symbol] : kCurrencyWords) {
    if (!t.ends_with(word)) continue;
    std::string_view a = trim(de::drop_suffix(t, word));
    if (!de::contains(a, "komma")) continue;
    auto amount = comma_amount(a);
    if (!amount) return std::nullopt;
    return std::string(symbol) + *amount;
  }
  return std::nullopt;
}

std::size_t find_followed_by_blank(std::string_view text, std::string_view word) {
  for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    if (at + word.size() < text.size() && text[at + word.size()] == ' ') return at;
  }
  return std::string_view::npos;
}

std::string with_cents(std::string_view symbol, Int128 main, Int128 cents) {
  return std::string(symbol) + de::to_decimal(main) + "," + de::to_decimal_pad2(cents);
}

// Form 3: an amount with subunits ("fünf euro und fünfzig cent").
std::optional<std::string> with_subunits(std::string_view t, const LoweredSpan& span) {
  for (const Currency& currency : kCurrencies) {
    for (std::string_view subunit : currency.subunits) {
      if (subunit.empty() || !t.ends_with(subunit)) continue;
      std::string_view ending = t.substr(t.size() - subunit.size());
      std::string_view a = trim(de::drop_suffix(t, subunit));

      bool try_without_und = true;
      if (std::size_t und = a.rfind(" und "); und != std::string_view::npos) {
        std::string_view main_part = trim(a.substr(0, und));
        auto cents = de::amount_value(trim(a.substr(und + 5)));
        if (!cents) continue;
        std::string_view currency_word;
        for (std::string_view w : currency.words) {
          if (!w.empty() && main_part.ends_with(w)) {
            currency_word = w;
            break;
          }
        }
        if (!currency_word.empty()) {
          auto main = de::amount_value(trim(de::drop_suffix(main_part, currency_word)));
          if (!main) continue;
          if (*cents < 100) return with_cents(currency.symbol, *main, *cents);
          return std::string(currency.symbol) + de::to_decimal(*main) + " und " + de::to_decimal(*cents) + " " +
                 span.original(ending);
        }
        try_without_und = *cents < 100;
      }
      if (!try_without_und) continue;

      // "fünf euro fünfzig cent": the currency word inside the amount. Cents
      // of 100 or more are no part of the amount and give nothing here.
      for (std::string_view w : currency.words) {
        if (w.empty()) continue;
        std::size_t at = find_followed_by_blank(a, w);
        if (at == std::string_view::npos) continue;
        auto main = de::amount_value(trim(a.substr(0, at)));
        auto cents = de::amount_value(trim(a.substr(at + w.size() + 1)));
        if (main && cents && *cents < 100) return with_cents(currency.symbol, *main, *cents);
        break;
      }
    }
  }
  return std::nullopt;
}

// Form 4: "fünf euro fünfzig" -> "€5,50"; cents of 100 or more give nothing.
// `present`: bit i clear when the i-th word of the list is sure not to occur,
// which spares its search.
std::optional<std::string> currency_between(std::string_view t, unsigned present = ~0u) {
  static constexpr std::pair<std::string_view, std::string_view> kBetween[] = {
      {" dollar ", "$"}, {" dollars ", "$"}, {" euro ", "€"}, {" euros ", "€"}, {" pfund ", "£"}};
  unsigned i = 0;
  for (const auto& [word, symbol] : kBetween) {
    if (!(present >> i++ & 1u)) continue;
    std::size_t at = t.find(word);
    if (at == std::string_view::npos) continue;
    auto main = de::amount_value(t.substr(0, at));
    auto cents = de::amount_value(t.substr(at + word.size()));
    if (!main || !cents || *cents >= 100) return std::nullopt;
    return with_cents(symbol, *main, *cents);
  }
  return std::nullopt;
}

std::optional<std::string> cents_alone(std::string_view t, const LoweredSpan* span) {
  static constexpr std::pair<std::string_view, std::string_view> kEndings[] = {
      {"cent", "€0,"}, {"cents", "€0,"}, {"pence", "£0,"}, {"penny", "£0,"}};
  for (const auto& [word, prefix] : kEndings) {
    if (!t.ends_with(word)) continue;
    std::string_view rest = trim(de::drop_suffix(t, word));
    if (rest.empty()) continue;
    auto value = de::amount_value(rest);
    if (!value) return std::nullopt;
    if (*value < 100) return std::string(prefix) + de::to_decimal_pad2(*value);
    std::string_view ending = t.substr(t.size() - word.size());
    return de::to_decimal(*value) + " " + (span ? span->original(ending) : std::string(ending));
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> itn_de_digit_words(std::string_view text) {
  static constexpr std::pair<std::string_view, char> kDigits[] = {
      {"null", '0'}, {"eins", '1'}, {"ein", '1'},    {"zwei", '2'}, {"drei", '3'}, {"vier", '4'},
      {"fünf", '5'}, {"sechs", '6'}, {"sieben", '7'}, {"acht", '8'}, {"neun", '9'}};
  std::string digits;
  de::WordCursor words(text);
  std::string_view word;
  while (words.next(word)) {
    char digit = 0;
    for (const auto& [spoken, d] : kDigits) {
      if (word == spoken) digit = d;
    }
    if (!digit) return std::nullopt;
    digits.push_back(digit);
  }
  if (digits.empty()) return std::nullopt;
  return digits;
}

std::optional<std::string> itn_de_money_suffix(std::string_view text) {
  for (const auto& [word, symbol] : kCurrencyWords) {
    if (!text.ends_with(word)) continue;
    std::string_view rest = trim(de::drop_suffix(text, word));
    if (rest.empty()) continue;
    auto value = de::amount_value(rest);
    if (!value) return std::nullopt;
    return std::string(symbol) + de::to_decimal(*value);
  }
  return std::nullopt;
}

std::optional<std::string> itn_de_money_cents(std::string_view text) { return cents_alone(text, nullptr); }

namespace {

// Every form but one needs the text to end with a currency or subunit word.
bool ends_with_money_word(std::string_view t) {
  static constexpr std::string_view kEndWords[] = {"dollar", "dollars", "euro", "euros", "pfund",
                                                   "cent",   "cents",   "pence", "penny"};
  for (std::string_view word : kEndWords) {
    if (t.ends_with(word)) return true;
  }
  return false;
}

// The other (an amount with the currency word between its parts) needs a
// currency word with a blank on each side. Words between blanks, split at
// U+0020 only, as the searches for " euro " and the like see them; bit i set
// when the i-th word of currency_between's list is among them.
unsigned inner_currency_words(std::string_view t) {
  static constexpr std::string_view kInnerWords[] = {"dollar", "dollars", "euro", "euros", "pfund"};
  unsigned present = 0;
  std::size_t blank = t.find(' ');
  while (blank != std::string_view::npos) {
    std::size_t next = t.find(' ', blank + 1);
    if (next == std::string_view::npos) break;
    std::string_view word = t.substr(blank + 1, next - blank - 1);
    for (unsigned i = 0; i < std::size(kInnerWords); ++i) {
      if (word == kInnerWords[i]) present |= 1u << i;
    }
    blank = next;
  }
  return present;
}

std::optional<std::string> tag(std::string_view span, bool screen_fast) {
  LoweredSpan lowered(span);
  std::string_view t = lowered.text();
  if (!de::contains(t, " ")) return std::nullopt;
  if (screen_fast && !ends_with_money_word(t)) {
    unsigned present = inner_currency_words(t);
    return present != 0 ? currency_between(t, present) : std::nullopt;
  }
  if (auto money = scale_before_currency(t, lowered)) return money;
  if (auto money = decimal_comma(t)) return money;
  if (auto money = with_subunits(t, lowered)) return money;
  if (auto money = currency_between(t)) return money;
  if (auto money = itn_de_money_suffix(t)) return money;
  return cents_alone(t, &lowered);
}

}  // namespace

std::optional<std::string> itn_de_money_tag(std::string_view span) { return tag(span, true); }

std::optional<std::string> itn_de_money_tag_reference(std::string_view span) { return tag(span, false); }

}  // namespace txnorm
