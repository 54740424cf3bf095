#include "textnorm/src/tn/zh/Money.h"

#include <cstdint>

#include "textnorm/src/lib/Text.h"
#include "textnorm/src/tn/en/Mod.h"
#include "textnorm/src/tn/shared/TnFamilies.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"
#include "textnorm/src/tn/zh/Mod.h"

namespace txnorm {
namespace {

constexpr TnZhCurrency kYuan{"yuan", true};
constexpr TnZhCurrency kPound{"yingbang", false};
constexpr TnZhCurrency kEuro{"ouyuan", false};
constexpr TnZhCurrency kDollar{"meiyuan", false};

constexpr CurrencySign<TnZhCurrency> kSigns[] = {
    {"\xC2\xA5", &kYuan}, {"$", &kDollar}, {"\xE2\x82\xAC", &kEuro}, {"\xC2\xA3", &kPound}};

constexpr std::string_view kYuanMark = "\xE5\x85\x83";  // 元

std::optional<std::string> scaled_amount(std::string_view number, std::string_view word, const TnZhCurrency& currency) {
  auto words = tn_scaled_number(number, tn_point_only(number), ZH_NUMBER_READING);
  if (!words) return std::nullopt;
  return concat({*words, " ", word, " ", currency.major});
}

// Digits and "." only, then "元".
std::optional<std::string> yuan_mark_form(std::string_view t) {
  if (!t.ends_with(kYuanMark)) return std::nullopt;
  std::string_view number = trim(t.substr(0, t.size() - kYuanMark.size()));
  if (number.empty()) return std::nullopt;
  for (char c : number) {
    if (!is_ascii_digit(c) && c != '.') return std::nullopt;
  }
  return tn_zh_money_amount(number, kYuan);
}

// The digit at `i` of the fraction, 0 when the fraction is shorter; nothing
// when it is not an ASCII digit.
std::optional<std::int64_t> fraction_digit(std::string_view fraction, std::size_t i) {
  if (i >= fraction.size()) return 0;
  if (!is_ascii_digit(fraction[i])) return std::nullopt;
  return fraction[i] - '0';
}

}  // namespace

std::optional<std::string> tn_zh_money_amount(std::string_view amount, const TnZhCurrency& currency) {
  std::size_t cut = amount.find('.');
  if (cut == std::string_view::npos) {
    auto value = en_parse_digits_i64(keep_digits(amount));
    if (!value) return std::nullopt;
    return concat({tn_zh_number_to_words(*value), " ", currency.major});
  }
  std::string whole = keep_digits(amount.substr(0, cut));
  std::optional<std::int64_t> value = whole.empty() ? std::optional<std::int64_t>(0) : en_parse_digits_i64(whole);
  if (!value) return std::nullopt;
  std::string_view fraction = trim(amount.substr(cut + 1));
  auto tenths = fraction_digit(fraction, 0);
  auto hundredths = fraction.size() == 1 ? std::optional<std::int64_t>(0) : fraction_digit(fraction, 1);
  if (!tenths || !hundredths) return std::nullopt;
  if (currency.minor_units) {
    std::string out;
    auto add = [&out](std::string_view piece) {
      if (!out.empty()) out += ' ';
      out += piece;
    };
    if (*value > 0) add(tn_zh_number_to_words(*value) + " yuan");
    if (*tenths > 0) add(tn_zh_number_to_words(*tenths) + " jiao");
    if (*hundredths > 0) add(tn_zh_number_to_words(*hundredths) + " fen");
    return out.empty() ? std::string("ling yuan") : out;
  }
  // One fraction digit counts tenths ("5.5" is fifty cents); the cents are
  // read as two digits.
  std::int64_t cents = *tenths * 10 + *hundredths;
  if (cents == 0) return concat({tn_zh_number_to_words(*value), " ", currency.major});
  const char padded[] = {static_cast<char>('0' + *tenths), static_cast<char>('0' + *hundredths)};
  return concat({tn_zh_number_to_words(*value), " dian ", tn_zh_digit_words(std::string_view(padded, 2)), " ",
                 currency.major});
}

std::optional<std::string> tn_zh_money_expand(std::string_view span) {
  std::string_view t = trim_span(span);
  if (t.empty()) return std::nullopt;
  if (auto answer = tn_money_prefix_form(t, kSigns, ZH_SCALE_WORDS, &tn_zh_money_amount, &scaled_amount)) {
    return answer;
  }
  return yuan_mark_form(t);
}

}  // namespace txnorm
