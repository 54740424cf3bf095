#include "textnorm/src/tn/de/Money.h"

#include "textnorm/src/lib/Text.h"
#include "textnorm/src/tn/de/Mod.h"
#include "textnorm/src/tn/en/Mod.h"
#include "textnorm/src/tn/shared/TnFamilies.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"

namespace txnorm {
namespace {

constexpr TnDeCurrency kYen{"yen", "yen", "sen", "sen"};
constexpr TnDeCurrency kPound{"pfund", "pfund", "penny", "pence"};
constexpr TnDeCurrency kEuro{"euro", "euro", "cent", "cent"};
constexpr TnDeCurrency kDollar{"dollar", "dollar", "cent", "cent"};

constexpr CurrencySign<TnDeCurrency> kSigns[] = {
    {"$", &kDollar}, {"\xE2\x82\xAC", &kEuro}, {"\xC2\xA3", &kPound}, {"\xC2\xA5", &kYen}};


// Only the digits of the text; nothing when none or too large.
std::optional<std::int64_t> digits_value(std::string_view text) { return en_parse_digits_i64(keep_digits(text)); }

std::optional<std::string> scaled_amount(std::string_view number, std::string_view word, const TnDeCurrency& currency) {
  char separator = number.find(',') != std::string_view::npos   ? ','
                   : number.find('.') != std::string_view::npos ? '.'
                                                                : '\0';
  if (separator == '\0') {
    auto value = digits_value(number);
    if (!value) return std::nullopt;
    auto words = tn_de_number_to_words(*value);
    if (!words) return std::nullopt;
    return concat({*words, " ", word, " ", currency.major_plural});
  }
  std::size_t cut = number.find(separator);
  std::string_view whole = number.substr(0, cut);
  if (!en_all_digits(whole)) return std::nullopt;
  auto value = en_parse_digits_i64(whole);
  if (!value) return std::nullopt;
  auto words = tn_de_number_to_words(*value);
  if (!words) return std::nullopt;
  return concat({*words, " komma ", tn_de_digit_words(number.substr(cut + 1)), " ", word, " ",
                 currency.major_plural});
}


}  // namespace

std::optional<std::string> tn_de_money_words(std::int64_t major, std::int64_t minor, const TnDeCurrency& currency) {
  if (major == 0 && minor == 0) return concat({"null ", currency.major_plural});
  auto minor_words = tn_de_number_to_words(minor);
  if (!minor_words) return std::nullopt;
  std::string minor_text = concat({*minor_words, " ", minor == 1 ? currency.minor_singular : currency.minor_plural});
  if (major == 0) return minor_text;
  std::string major_word;
  if (major == 1) {
    major_word = "ein";
  } else if (auto words = tn_de_number_to_words(major)) {
    major_word = std::move(*words);
  } else {
    return std::nullopt;
  }
  std::string major_text = concat({major_word, " ", major == 1 ? currency.major_singular : currency.major_plural});
  if (minor == 0) return major_text;
  return concat({major_text, " und ", minor_text});
}

std::optional<std::string> tn_de_money_amount(std::string_view amount, const TnDeCurrency& currency) {
  auto value = tn_major_minor(amount, ",.");
  if (!value) return std::nullopt;
  return tn_de_money_words(value->major, value->minor, currency);
}

std::optional<std::string> tn_de_money_expand(std::string_view span) {
  return tn_money_expand(span, kSigns, kEuro, DE_SCALE_WORDS, &tn_de_money_amount, &scaled_amount);
}

}  // namespace txnorm
