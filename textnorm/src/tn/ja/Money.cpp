#include "textnorm/src/tn/ja/Money.h"

#include "textnorm/src/lib/Text.h"
#include "textnorm/src/tn/en/Mod.h"
#include "textnorm/src/tn/ja/Mod.h"
#include "textnorm/src/tn/shared/TnFamilies.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"

namespace txnorm {
namespace {

constexpr TnJaCurrency kPound{"pondo", "pensu"};
constexpr TnJaCurrency kEuro{"yuuro", "sento"};
constexpr TnJaCurrency kDollar{"doru", "sento"};
constexpr TnJaCurrency kYen{"en", ""};

constexpr CurrencySuffix<TnJaCurrency> kSuffixes[] = {{"\xE5\x86\x86", &kYen}};  // 円
constexpr CurrencySign<TnJaCurrency> kSigns[] = {
    {"\xC2\xA5", &kYen}, {"$", &kDollar}, {"\xE2\x82\xAC", &kEuro}, {"\xC2\xA3", &kPound}};

std::optional<std::string> scaled_amount(std::string_view number, std::string_view word, const TnJaCurrency& currency) {
  auto words = tn_scaled_number(number, tn_point_then_comma(number), JA_NUMBER_READING);
  if (!words) return std::nullopt;
  return concat({*words, " ", word, " ", currency.major});
}

}  // namespace

std::string tn_ja_money_words(std::int64_t major, std::int64_t minor, const TnJaCurrency& currency) {
  if (currency.minor.empty() || minor == 0) {
    if (major == 0) return concat({"zero ", currency.major});
    return concat({tn_ja_number_to_words(major), " ", currency.major});
  }
  std::string minor_text = concat({tn_ja_number_to_words(minor), " ", currency.minor});
  if (major == 0) return minor_text;
  return concat({tn_ja_number_to_words(major), " ", currency.major, " ", minor_text});
}

std::optional<std::string> tn_ja_money_amount(std::string_view amount, const TnJaCurrency& currency) {
  // Without a minor unit the fraction is never spoken, so it is not read.
  auto value = tn_major_minor(amount, ".,", !currency.minor.empty());
  if (!value) return std::nullopt;
  return tn_ja_money_words(value->major, value->minor, currency);
}

std::optional<std::string> tn_ja_money_expand(std::string_view span) {
  return tn_money_expand(span, kSuffixes, kSigns, JA_SCALE_WORDS, &tn_ja_money_amount, &scaled_amount);
}

}  // namespace txnorm
