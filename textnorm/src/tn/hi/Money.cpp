#include "textnorm/src/tn/hi/Money.h"

#include "textnorm/src/lib/Text.h"
#include "textnorm/src/tn/en/Mod.h"
#include "textnorm/src/tn/hi/Mod.h"
#include "textnorm/src/tn/shared/TnFamilies.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"

namespace txnorm {
namespace {

constexpr TnHiCurrency kRupee{"rupaya", "rupaye", "paisa", "paise"};
constexpr TnHiCurrency kEuro{"euro", "euro", "cent", "cents"};
constexpr TnHiCurrency kDollar{"dollar", "dollar", "cent", "cents"};
constexpr TnHiCurrency kPound{"pound", "pound", "penny", "pence"};
constexpr TnHiCurrency kYen{"yen", "yen", "sen", "sen"};

#define RUPEE_SIGN "\xE2\x82\xB9"

constexpr CurrencySuffix<TnHiCurrency> kSuffixes[] = {
    {RUPEE_SIGN, &kRupee}, {"INR", &kRupee}, {"\xE2\x82\xAC", &kEuro}, {"EUR", &kEuro}};
// "Rs." before "Rs": one full stop right after "Rs" belongs to the sign.
constexpr CurrencySign<TnHiCurrency> kSigns[] = {{RUPEE_SIGN, &kRupee},       {"Rs.", &kRupee},
                                                 {"Rs", &kRupee},             {"$", &kDollar},
                                                 {"\xE2\x82\xAC", &kEuro},    {"\xC2\xA3", &kPound},
                                                 {"\xC2\xA5", &kYen}};

std::optional<std::string> scaled_amount(std::string_view number, std::string_view word, const TnHiCurrency& currency) {
  auto words = tn_scaled_number(number, tn_point_only(number), HI_NUMBER_READING);
  if (!words) return std::nullopt;
  return concat({*words, " ", word, " ", currency.major_plural});
}

}  // namespace

std::string tn_hi_money_words(std::int64_t major, std::int64_t minor, const TnHiCurrency& currency) {
  if (major == 0 && minor == 0) return concat({"shunya ", currency.major_plural});
  std::string minor_text = concat({tn_hi_number_to_words(minor), " ",
                                   minor == 1 ? currency.minor_singular : currency.minor_plural});
  if (major == 0) return minor_text;
  std::string major_text = concat({tn_hi_number_to_words(major), " ",
                                   major == 1 ? currency.major_singular : currency.major_plural});
  if (minor == 0) return major_text;
  return concat({major_text, " aur ", minor_text});
}

std::optional<std::string> tn_hi_money_amount(std::string_view amount, const TnHiCurrency& currency) {
  auto value = tn_major_minor(amount, ".");
  if (!value) return std::nullopt;
  return tn_hi_money_words(value->major, value->minor, currency);
}

std::optional<std::string> tn_hi_money_expand(std::string_view span) {
  return tn_money_expand(span, kSuffixes, kSigns, HI_SCALE_WORDS, &tn_hi_money_amount, &scaled_amount);
}

}  // namespace txnorm
