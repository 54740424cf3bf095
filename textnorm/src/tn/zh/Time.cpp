#include "textnorm/src/tn/zh/Time.h"

#include "textnorm/src/lib/Text.h"
#include "textnorm/src/tn/shared/DateParts.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"
#include "textnorm/src/tn/zh/Mod.h"

namespace txnorm {
namespace {

constexpr std::string_view kHourShi = "\xE6\x97\xB6";   // 时
constexpr std::string_view kHourDian = "\xE7\x82\xB9";  // 点
constexpr std::string_view kMinute = "\xE5\x88\x86";    // 分

// "3点15分", "14时": the hour right before the marker ("时", or "点" in a text
// without "时").
std::optional<ClockTime> marker_form(std::string_view t) {
  std::size_t at = t.find(kHourShi);
  std::size_t marker_size = kHourShi.size();
  if (at == std::string_view::npos) {
    at = t.find(kHourDian);
    marker_size = kHourDian.size();
  }
  if (at == std::string_view::npos) return std::nullopt;
  auto hour = tn_bounded_u32(t.substr(0, at), 23);
  if (!hour) return std::nullopt;
  std::string_view minute_text = trim(strip_repeated_suffix(t.substr(at + marker_size), kMinute));
  if (minute_text.empty()) return ClockTime{*hour, 0};
  auto minute = tn_bounded_u32(minute_text, 59);
  if (!minute) return std::nullopt;
  return ClockTime{*hour, *minute};
}

}  // namespace

std::string tn_zh_clock_words(std::uint32_t hour, std::uint32_t minute) {
  std::string hour_words = tn_zh_number_to_words(hour);
  if (minute == 0) return hour_words + " dian zheng";
  return concat({hour_words, minute < 10 ? " dian ling " : " dian ", tn_zh_number_to_words(minute), " fen"});
}

std::optional<std::string> tn_zh_time_expand(std::string_view span) {
  std::string_view t = trim_span(span);
  auto clock = marker_form(t);
  if (!clock) clock = tn_colon_time(t);
  if (!clock) return std::nullopt;
  return tn_zh_clock_words(clock->hour, clock->minute);
}

}  // namespace txnorm
