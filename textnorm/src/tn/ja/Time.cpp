#include "textnorm/src/tn/ja/Time.h"

#include <array>

#include "textnorm/src/lib/Text.h"
#include "textnorm/src/tn/ja/Mod.h"
#include "textnorm/src/tn/ja/Tables.h"
#include "textnorm/src/tn/shared/DateParts.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"

namespace txnorm {
namespace {

constexpr std::string_view kHour = "\xE6\x99\x82";    // 時
constexpr std::string_view kMinute = "\xE5\x88\x86";  // 分

// The minute forms of a last digit 1..9.
constexpr std::array<std::string_view, 10> JA_MINUTE_UNITS = {
    "", "ippun", "ni fun", "sanpun", "yonpun", "go fun", "roppun", "nana fun", "happun", "kyuu fun"};

std::string hour_words(std::uint32_t hour) {
  switch (hour) {
    case 0: return "zero ji";
    case 4: return "yo ji";
    case 7: return "shichi ji";
    case 9: return "ku ji";
    case 14: return "juu yo ji";
    case 17: return "juu shichi ji";
    case 19: return "juu ku ji";
    default: return tn_ja_number_to_words(hour) + " ji";
  }
}

// 1..59.
std::string minute_words(std::uint32_t minute) {
  std::uint32_t tens = minute / 10, unit = minute % 10;
  std::string tens_words = tens == 0 ? std::string() : tens == 1 ? std::string("juu")
                                                                 : concat({TN_JA_DIGIT_WORDS[tens], " juu"});
  if (unit == 0) return tens == 1 ? std::string("juppun") : concat({TN_JA_DIGIT_WORDS[tens], " juppun"});
  if (tens == 0) return std::string(JA_MINUTE_UNITS[unit]);
  return concat({tens_words, " ", JA_MINUTE_UNITS[unit]});
}

// "3時", "3時15分", "15時30": the hour before the first "時".
std::optional<std::string> kanji_form(std::string_view t) {
  std::size_t at = t.find(kHour);
  if (at == std::string_view::npos) return std::nullopt;
  auto hour = tn_bounded_u32(t.substr(0, at), 23);
  if (!hour) return std::nullopt;
  std::string_view rest = t.substr(at + kHour.size());
  std::size_t minute_at = rest.find(kMinute);
  std::string_view minute_text = minute_at == std::string_view::npos ? trim(rest) : rest.substr(0, minute_at);
  if (minute_text.empty()) return tn_ja_time_words(*hour, 0);
  auto minute = tn_bounded_u32(minute_text, 59);
  if (!minute) return std::nullopt;
  return tn_ja_time_words(*hour, *minute);
}

}  // namespace

std::string tn_ja_time_words(std::uint32_t hour, std::uint32_t minute) {
  if (minute == 0) return hour_words(hour);
  return concat({hour_words(hour), " ", minute_words(minute)});
}

std::optional<std::string> tn_ja_time_expand(std::string_view span) {
  std::string_view t = trim_span(span);
  if (auto clock = tn_colon_time(t)) return tn_ja_time_words(clock->hour, clock->minute);
  return kanji_form(t);
}

}  // namespace txnorm
