#include "textnorm/src/tn/es/Money.h"

#include <algorithm>

#include "textnorm/src/lib/RuleHelpers.h"
#include "textnorm/src/lib/Text.h"
#include "textnorm/src/tn/en/Mod.h"
#include "textnorm/src/tn/es/Mod.h"
#include "textnorm/src/tn/shared/TnFamilies.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"

namespace txnorm {
namespace {

constexpr TnEsCurrency kDollar{"dolar", "dolares", "centavo", "centavos", false};
constexpr TnEsCurrency kEuro{"euro", "euros", "centimo", "centimos", false};
constexpr TnEsCurrency kPound{"libra", "libras", "penique", "peniques", true};
constexpr TnEsCurrency kYen{"yen", "yenes", "sen", "sen", false};

constexpr CurrencySign<TnEsCurrency> kSigns[] = {
    {"$", &kDollar}, {"\xE2\x82\xAC", &kEuro}, {"\xC2\xA3", &kPound}, {"\xC2\xA5", &kYen}};


char separator_of(std::string_view text) {
  if (text.find(',') != std::string_view::npos) return ',';
  if (text.find('.') != std::string_view::npos) return '.';
  return '\0';
}

// The position of the only occurrence of the separator; npos when it occurs
// more than once.
std::size_t only_cut(std::string_view text, char separator) {
  std::size_t cut = text.find(separator);
  return text.find(separator, cut + 1) == std::string_view::npos ? cut : std::string_view::npos;
}


std::optional<std::string> scaled_amount(std::string_view number, std::string_view word, const TnEsCurrency& currency) {
  char separator = separator_of(number);
  if (separator == '\0') {
    auto value = en_parse_digits_i64(keep_digits(number));
    if (!value) return std::nullopt;
    return concat({tn_es_number_to_words(*value), " ", word, " de ", currency.major_plural});
  }
  std::size_t cut = only_cut(number, separator);
  // More than one separator: the scale word is dropped.
  if (cut == std::string_view::npos) return tn_es_money_amount(number, currency);
  auto value = en_parse_digits_i64(number.substr(0, cut));
  if (!value) return std::nullopt;
  return concat({tn_es_number_to_words(*value), " coma ", es_digits_spoken(number.substr(cut + 1)), " ", word,
                 " de ", currency.major_plural});
}

}  // namespace

std::string tn_es_money_words(std::int64_t major, std::int64_t minor, const TnEsCurrency& currency) {
  if (major == 0 && minor == 0) return concat({"cero ", currency.major_plural});
  std::string minor_text = concat({tn_es_shorten_uno(tn_es_number_to_words(minor)), " ",
                                   minor == 1 ? currency.minor_singular : currency.minor_plural});
  if (major == 0) return minor_text;
  std::string major_words;
  if (major == 1 && currency.feminine) {
    major_words = "una";
  } else if (currency.feminine) {
    major_words = tn_es_number_to_words(major);
  } else {
    major_words = tn_es_shorten_uno(tn_es_number_to_words(major));
  }
  // A whole number of millions takes "de" before the noun: "un millon de dolares".
  bool ends_in_scale = major_words.ends_with("millon") || major_words.ends_with("millones") ||
                       major_words.ends_with("billon") || major_words.ends_with("billones");
  std::string major_text = concat({major_words, ends_in_scale ? " de " : " ",
                                   major == 1 ? currency.major_singular : currency.major_plural});
  if (minor == 0) return major_text;
  return concat({major_text, " con ", minor_text});
}

std::optional<std::string> tn_es_money_amount(std::string_view amount, const TnEsCurrency& currency) {
  if (amount.empty()) return std::nullopt;
  char separator = separator_of(amount);
  std::size_t cut = separator == '\0' ? std::string_view::npos : only_cut(amount, separator);
  if (cut == std::string_view::npos) {
    auto value = en_parse_digits_i64(keep_digits(amount));
    if (!value) return std::nullopt;
    return tn_es_money_words(*value, 0, currency);
  }
  std::string whole = keep_digits(amount.substr(0, cut));
  std::optional<std::int64_t> major = whole.empty() ? std::optional<std::int64_t>(0) : en_parse_digits_i64(whole);
  if (!major) return std::nullopt;
  auto minor = tn_minor_value(amount.substr(cut + 1));
  if (!minor) return std::nullopt;
  return tn_es_money_words(*major, *minor, currency);
}

std::optional<std::string> tn_es_money_expand(std::string_view span) {
  return tn_money_expand(span, kSigns, kEuro, ES_SCALE_WORDS, &tn_es_money_amount, &scaled_amount);
}

}  // namespace txnorm
