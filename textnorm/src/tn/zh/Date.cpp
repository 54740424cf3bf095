#include "textnorm/src/tn/zh/Date.h"

#include <cstdint>

#include "textnorm/src/lib/Text.h"
#include "textnorm/src/tn/en/Mod.h"
#include "textnorm/src/tn/shared/DateParts.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"
#include "textnorm/src/tn/zh/Mod.h"

namespace txnorm {
namespace {

constexpr std::string_view kYear = "\xE5\xB9\xB4";    // 年
constexpr std::string_view kMonth = "\xE6\x9C\x88";   // 月
constexpr std::string_view kDay = "\xE6\x97\xA5";     // 日
constexpr std::string_view kNumber = "\xE5\x8F\xB7";  // 号

std::string year_piece(std::string_view digits) { return tn_zh_digit_words(digits) + " nian"; }
std::string month_piece(std::uint32_t month) { return tn_zh_number_to_words(month) + " yue"; }
std::string day_piece(std::uint32_t day) { return tn_zh_number_to_words(day) + " ri"; }

std::string speak(std::uint32_t day, std::uint32_t month, std::optional<std::uint32_t> year) {
  std::string month_day = concat({month_piece(month), " ", day_piece(day)});
  if (!year) return month_day;
  return concat({year_piece(std::to_string(*year)), " ", month_day});
}

std::optional<std::string> decade(std::string_view t) {
  if (!tn_decade_year(t)) return std::nullopt;
  return tn_zh_digit_words(t.substr(0, 4)) + " nian dai";
}

// How a marked piece of the character form reads.
enum class Piece { none, read, fail };

// A number between `low` and `high`: read; a text that is not a number:
// nothing to read; a number out of range or beyond 32 bits: the form fails.
Piece classify(std::string_view text, std::uint32_t low, std::uint32_t high, std::uint32_t& value) {
  if (!en_all_digits(text)) return Piece::none;
  auto parsed = parse_u32(text);
  if (!parsed || *parsed < low || *parsed > high) return Piece::fail;
  value = *parsed;
  return Piece::read;
}

// "2024年3月5日", "3月5号", "2024年", "3月32" (the unmarked 32 is dropped).
std::optional<std::string> character_form(std::string_view t) {
  bool has_year = t.find(kYear) != std::string_view::npos;
  bool has_month = t.find(kMonth) != std::string_view::npos;
  if (!has_year && !has_month) return std::nullopt;
  std::string out;
  auto add = [&out](const std::string& piece) {
    if (!out.empty()) out += ' ';
    out += piece;
  };
  std::string_view rest = t;
  if (has_year) {
    std::size_t at = t.find(kYear);
    std::string_view year = t.substr(0, at);
    if (en_all_digits(year)) add(year_piece(year));
    rest = t.substr(at + kYear.size());
  }
  if (has_month) {
    std::size_t at = rest.find(kMonth);
    if (at == std::string_view::npos) return std::nullopt;
    std::uint32_t month = 0;
    Piece piece = classify(trim(rest.substr(0, at)), 1, 12, month);
    if (piece == Piece::fail) return std::nullopt;
    if (piece == Piece::read) add(month_piece(month));
    rest = rest.substr(at + kMonth.size());
  }
  std::size_t marker = rest.find(kDay);
  if (marker == std::string_view::npos) marker = rest.find(kNumber);
  std::uint32_t day = 0;
  if (marker != std::string_view::npos) {
    Piece piece = classify(trim(rest.substr(0, marker)), 1, 31, day);
    if (piece == Piece::fail) return std::nullopt;
    if (piece == Piece::read) add(day_piece(day));
  } else {
    std::string_view text = trim(rest);
    // Without a marker a day out of range is dropped; only an overflow fails.
    if (en_all_digits(text)) {
      auto parsed = parse_u32(text);
      if (!parsed) return std::nullopt;
      if (*parsed >= 1 && *parsed <= 31) add(day_piece(*parsed));
    }
  }
  if (out.empty()) return std::nullopt;
  return out;
}

// The English month-name form keeps the year's own digits.
std::optional<std::string> english_form(std::string_view lower) {
  auto date = tn_english_month_date(lower);
  if (!date) return std::nullopt;
  std::string month_day = concat({month_piece(date->month), " ", day_piece(date->day)});
  if (date->year.empty()) return month_day;
  return concat({year_piece(date->year), " ", month_day});
}

// "2024/3/5" (year first when the first piece has four characters) or
// "5/3/2024".
std::optional<std::string> numeric_form(std::string_view t) {
  auto parts = tn_numeric_date_parts(t, false);
  if (!parts) return std::nullopt;
  const auto& p = *parts;
  auto date = p[0].size() == 4 ? tn_day_month_year({p[2], p[1], p[0]}) : tn_day_month_year(p);
  if (!date) return std::nullopt;
  return speak(date->day, date->month, date->year);
}

}  // namespace

std::optional<std::string> tn_zh_date_expand(std::string_view span) {
  std::string_view t = trim_span(span);
  if (t.empty()) return std::nullopt;
  if (auto answer = decade(t)) return answer;
  if (auto answer = character_form(t)) return answer;
  if (auto answer = english_form(lower_full(t))) return answer;
  return numeric_form(t);
}

}  // namespace txnorm
