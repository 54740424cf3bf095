#include "textnorm/src/tn/fr/Money.h"

#include "textnorm/src/lib/Text.h"
#include "textnorm/src/tn/en/Mod.h"
#include "textnorm/src/tn/fr/Mod.h"
#include "textnorm/src/tn/shared/TnFamilies.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"

namespace txnorm {
namespace {

constexpr TnFrCurrency kYen{"yen", "yens", "sen", "sen", false};
constexpr TnFrCurrency kLivre{"livre", "livres", "penny", "pence", true};
constexpr TnFrCurrency kEuro{"euro", "euros", "centime", "centimes", false};
constexpr TnFrCurrency kDollar{"dollar", "dollars", "cent", "cents", false};

constexpr CurrencySign<TnFrCurrency> kSigns[] = {
    {"$", &kDollar}, {"\xE2\x82\xAC", &kEuro}, {"\xC2\xA3", &kLivre}, {"\xC2\xA5", &kYen}};

// No plural "billiards" or "billions" here: "$2 billions" has no reading.
constexpr std::string_view FR_MONEY_SCALE_SUFFIXES[] = {"billiard", "billion", "milliards", "milliard",
                                                        "millions", "million",  "mille"};

// A comma wins over a full stop as the decimal separator.
char separator_of(std::string_view text) {
  if (text.find(',') != std::string_view::npos) return ',';
  if (text.find('.') != std::string_view::npos) return '.';
  return '\0';
}

std::optional<std::string> scaled_amount(std::string_view number, std::string_view word, const TnFrCurrency& currency) {
  auto words = tn_scaled_number(number, separator_of(number), FR_NUMBER_READING);
  if (!words) return std::nullopt;
  return concat({*words, " ", word, " de ", currency.plural});
}

}  // namespace

std::string tn_fr_money_words(std::int64_t major, std::int64_t minor, const TnFrCurrency& currency) {
  std::string_view minor_name = minor == 1 ? currency.minor_singular : currency.minor_plural;
  if (major == 0) {
    if (minor == 0) return concat({"zero ", currency.plural});
    return concat({tn_fr_number_to_words(minor), " ", minor_name});
  }
  std::string major_text = major == 1 ? concat({currency.feminine ? "une " : "un ", currency.singular})
                                      : concat({tn_fr_number_to_words(major), " ", currency.plural});
  if (minor == 0) return major_text;
  return concat({major_text, " et ", tn_fr_number_to_words(minor), " ", minor_name});
}

std::optional<std::string> tn_fr_money_amount(std::string_view amount, const TnFrCurrency& currency) {
  auto value = tn_major_minor(amount, ",.");
  if (!value) return std::nullopt;
  return tn_fr_money_words(value->major, value->minor, currency);
}

std::optional<std::string> tn_fr_money_expand(std::string_view span) {
  return tn_money_expand(span, kSigns, kEuro, FR_MONEY_SCALE_SUFFIXES, &tn_fr_money_amount, &scaled_amount);
}

}  // namespace txnorm
