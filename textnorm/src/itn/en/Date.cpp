#include "textnorm/src/itn/en/Date.h"

#include <vector>

#include "textnorm/src/itn/en/Cardinal.h"
#include "textnorm/src/itn/en/EnText.h"
#include "textnorm/src/itn/en/Ordinal.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

using en::Int128;

struct Quarter {
  std::string_view phrase;
  std::string_view label;
};
constexpr Quarter kQuarters[] = {
    {"first quarter of ", "Q1"}, {"second quarter of ", "Q2"},
    {"third quarter of ", "Q3"}, {"fourth quarter of ", "Q4"},
};

struct Era {
  std::string_view ending;
  std::string_view written;
};
constexpr Era kEras[] = {{" b c", "BC"}, {" bc", "BC"}, {" a d", "AD"}, {" ad", "AD"}};

struct WordValue {
  std::string_view word;
  int value;
};
constexpr WordValue kDecades[] = {
    {"twenties", 20}, {"thirties", 30},  {"forties", 40},  {"fifties", 50},
    {"sixties", 60},  {"seventies", 70}, {"eighties", 80}, {"nineties", 90},
};
constexpr WordValue kDecadePrefixes[] = {
    {"ten", 10},      {"eleven", 11},    {"twelve", 12},    {"thirteen", 13},
    {"fourteen", 14}, {"fifteen", 15},   {"sixteen", 16},   {"seventeen", 17},
    {"eighteen", 18}, {"nineteen", 19},  {"twenty", 20},    {"twenty one", 21},
};
constexpr WordValue kCenturies[] = {
    {"eleven", 1100},  {"twelve", 1200},    {"thirteen", 1300}, {"fourteen", 1400},
    {"fifteen", 1500}, {"sixteen", 1600},   {"seventeen", 1700}, {"eighteen", 1800},
    {"nineteen", 1900}, {"twenty", 2000},
};
constexpr std::string_view kMonths[] = {"january", "february", "march",     "april",   "may",      "june",
                                        "july",    "august",   "september", "october", "november", "december"};

// Word sets of a two-word bare year.
constexpr std::string_view kYearFirstWords[] = {"eleven",  "twelve",    "thirteen", "fourteen", "fifteen",
                                                "sixteen", "seventeen", "eighteen", "nineteen"};
constexpr std::string_view kYearSecondWords[] = {
    "ten",      "eleven",  "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen",
    "nineteen", "twenty",  "thirty", "forty",    "fifty",    "sixty",   "seventy", "eighty",    "ninety"};
constexpr std::string_view kAfterTwenty[] = {"ten",     "eleven",    "twelve",   "thirteen", "fourteen",
                                             "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};

template <typename List>
bool one_of(std::string_view word, const List& list) {
  for (std::string_view w : list) {
    if (w == word) return true;
  }
  return false;
}

template <typename List>
std::optional<int> value_of(std::string_view word, const List& list) {
  for (const WordValue& entry : list) {
    if (entry.word == word) return entry.value;
  }
  return std::nullopt;
}

// The month as the span writes it: its first word equal to the month word
// once lower-cased, else the lower-case word.
std::string written_month(std::string_view trimmed_span, std::string_view month) {
  for (std::string_view w : en::split_words(trimmed_span)) {
    if (lower_full(w) == month) return std::string(w);
  }
  return std::string(month);
}

// The digits of a spoken ordinal day ("fifth" -> "5").
std::optional<std::string> ordinal_day(std::string_view text) {
  auto written = itn_en_ordinal_tag(text);
  if (!written) return std::nullopt;
  return itn_digits_only(*written);
}

std::optional<std::string> year_text(std::string_view lowered) {
  auto year = itn_en_date_year_parse(lowered);
  if (!year) return std::nullopt;
  return en::to_decimal(*year);
}

std::optional<std::string> quarter_form(std::string_view text) {
  if (text.size() <= 16) return std::nullopt;
  for (const Quarter& q : kQuarters) {
    if (!text.starts_with(q.phrase)) continue;
    auto year = year_text(text.substr(q.phrase.size()));
    if (!year) return std::nullopt;
    return std::string(q.label) + " " + *year;
  }
  return std::nullopt;
}

std::optional<std::string> era_form(std::string_view text) {
  for (const Era& era : kEras) {
    if (!text.ends_with(era.ending)) continue;
    std::string_view before = text.substr(0, text.size() - era.ending.size());
    std::vector<std::string_view> words = en::split_words(before);
    std::optional<Int128> number;
    // "nineteen eighty four" is read as the pair 19 and 84; a tens word with
    // one unit word after it ("forty four") is one number, not 40 and 4.
    bool compound = false;
    if (words.size() == 2 && ITN_EN_TENS().contains(words[0])) {
      auto unit = ITN_EN_UNITS().find(words[1]);
      compound = unit != ITN_EN_UNITS().end() && unit->second >= 1 && unit->second <= 9;
    }
    if (words.size() >= 2 && !compound) {
      auto first = itn_en_cardinal_parse(words[0]);
      auto rest = itn_en_cardinal_parse(en::join_words(words, 1));
      if (first && *first >= 1 && *first <= 99 && rest && *rest <= 99) number = *first * 100 + *rest;
    }
    if (!number) number = itn_en_cardinal_parse(before);
    if (!number) return std::nullopt;
    return en::to_decimal(*number) + std::string(era.written);
  }
  return std::nullopt;
}

std::optional<std::string> decade_form(std::string_view text) {
  for (const WordValue& decade : kDecades) {
    if (!text.ends_with(decade.word)) continue;
    std::string_view prefix = en::trim(text.substr(0, text.size() - decade.word.size()));
    std::string decade_digits = std::to_string(decade.value);
    if (prefix.empty()) return decade_digits + "s";
    if (auto century = value_of(prefix, kDecadePrefixes)) return std::to_string(*century) + decade_digits + "s";
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> day_of_month_form(std::string_view text,
                                             std::string_view trimmed_span) {
  if (!text.starts_with("the ")) return std::nullopt;
  std::string_view rest = text.substr(4);
  std::size_t of = rest.find(" of ");
  if (of == std::string_view::npos) return std::nullopt;
  auto day = ordinal_day(rest.substr(0, of));
  if (!day) return std::nullopt;
  std::vector<std::string_view> words = en::split_words(rest.substr(of + 4));
  if (words.empty() || !itn_en_date_is_month(words[0])) return std::nullopt;
  std::string month = written_month(trimmed_span, words[0]);
  if (words.size() == 1) return *day + " " + month;
  auto year = year_text(en::join_words(words, 1));
  if (!year) return std::nullopt;
  return *day + " " + month + " " + *year;
}

std::optional<std::string> month_forms(const std::vector<std::string_view>& words,
                                       std::string_view trimmed_span) {
  if (words.size() < 2 || !itn_en_date_is_month(words[0])) return std::nullopt;
  const std::vector<std::string_view> spoken_words = en::split_words(trimmed_span);
  const std::string month = spoken_words.empty() ? std::string(words[0]) : std::string(spoken_words[0]);

  // Month and year: "june nineteen eighty four".
  if (auto year = year_text(en::join_words(words, 1))) return month + " " + *year;

  // Month and ordinal day, perhaps with a year: "may fifth twenty twenty four".
  const std::size_t last = words.size() < 4 ? words.size() : 4;
  for (std::size_t i = 2; i <= last; ++i) {
    auto day = ordinal_day(en::join_words(words, 1, i));
    if (!day) continue;
    if (i == words.size()) return month + " " + *day;
    if (auto year = year_text(en::join_words(words, i))) return month + " " + *day + " " + *year;
  }

  // Month and a plain day number: "may five".
  auto day = itn_en_cardinal_parse(words[1]);
  if (!day || *day < 1 || *day > 31) return std::nullopt;
  if (words.size() == 2) return month + " " + en::to_decimal(*day);
  auto year = year_text(en::join_words(words, 2));
  if (!year) return std::nullopt;
  return month + " " + en::to_decimal(*day) + " " + *year;
}

std::optional<std::string> bare_year_form(std::string_view text, const std::vector<std::string_view>& words) {
  bool shaped = false;
  if (text.size() > 11 && (text.starts_with("two thousand") || text.starts_with("one thousand"))) {
    shaped = true;
  } else if (words.size() == 2) {
    shaped = (words[0] == "twenty" && one_of(words[1], kAfterTwenty)) ||
             (one_of(words[0], kYearFirstWords) && one_of(words[1], kYearSecondWords));
  } else if (words.size() >= 3) {
    shaped = value_of(words[0], kCenturies).has_value();
  }
  // "twelve and thirteen" are two numbers, not the year 1213.
  if (!shaped || !itn_en_and_joins_numbers(words)) return std::nullopt;
  for (std::string_view w : words) {
    if (!itn_en_is_number_word(w)) return std::nullopt;  // the year reader reads number words only
  }
  return year_text(text);
}

// Every form begins with one of a few words or ends with an era or decade.
bool could_be_date(std::string_view ascii_span) {
  static constexpr std::string_view kFirstWords[] = {
      "the",    "first",    "second",  "third",    "fourth",    "two",      "one",      "eleven",
      "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen",
      "twenty"};
  en::LowerWord first(en::first_ascii_word(ascii_span));
  if (first.view() == "the" || itn_en_date_is_month(first.view())) return true;
  // An era or a decade: a number (or nothing) before the ending.
  if (itn_en_is_number_word(first.view()) || en::last_ascii_word(ascii_span).data() == ascii_span.data()) {
    for (const Era& era : kEras) {
      if (en::ascii_iends_with(ascii_span, era.ending)) return true;
    }
    for (const WordValue& decade : kDecades) {
      if (en::ascii_iends_with(ascii_span, decade.word)) return true;
    }
  }
  if (!one_of(first.view(), kFirstWords)) return false;
  // A quarter, or a bare year: number words only.
  if (first.view() == "first" || first.view() == "second" || first.view() == "third" || first.view() == "fourth") {
    return en::LowerAscii(ascii_span).contains(" quarter of ");
  }
  return itn_en_all_number_words(ascii_span);
}

}  // namespace

bool itn_en_date_is_month(std::string_view lowered_word) { return one_of(lowered_word, kMonths); }

std::optional<__int128> itn_en_date_year_parse(std::string_view text) {
  std::vector<std::string_view> words = en::split_words(text);
  if (words.empty()) return std::nullopt;

  auto thousands = [&](Int128 base, bool drop_and) -> std::optional<Int128> {
    std::string_view rest = en::trim(text.substr(12));
    if (drop_and) {
      while (rest.starts_with("and ")) rest.remove_prefix(4);
      rest = en::trim(rest);
    }
    if (rest.empty()) return base;
    auto value = itn_en_cardinal_parse(rest);
    if (!value) return std::nullopt;
    Int128 year;
    if (__builtin_add_overflow(base, *value, &year)) return std::nullopt;
    return year;
  };
  if (text.size() >= 12 && text.starts_with("two thousand")) return thousands(2000, true);
  if (text.size() >= 12 && text.starts_with("one thousand")) return thousands(1000, false);

  if (words.size() >= 2) {
    if (auto century = value_of(words[0], kCenturies)) {
      std::string rest = en::join_words(words, 1);
      std::string_view after_oh;
      if (rest.starts_with("oh ")) {
        after_oh = std::string_view(rest).substr(3);
      } else if (rest.starts_with("o ")) {
        after_oh = std::string_view(rest).substr(2);
      }
      if (!after_oh.empty()) {
        auto value = itn_en_cardinal_parse(after_oh);
        Int128 year;
        if (!value || __builtin_add_overflow(static_cast<Int128>(*century), *value, &year)) return std::nullopt;
        return year;
      }
      if (auto value = itn_en_cardinal_parse(rest); value && *value < 100) return *century + *value;
    }
  }

  auto value = itn_en_cardinal_parse(text);
  if (!value || *value < 100 || *value > 9999) return std::nullopt;
  return value;
}

std::optional<std::string> itn_en_date_tag(std::string_view span) {
  if (en::is_ascii(span) && !could_be_date(span)) return std::nullopt;
  const std::string_view trimmed = en::trim(span);
  const std::string text = lower_full(trimmed);
  const std::vector<std::string_view> words = en::split_words(text);

  if (auto r = quarter_form(text)) return r;
  if (auto r = era_form(text)) return r;
  if (auto r = decade_form(text)) return r;
  if (auto r = day_of_month_form(text, trimmed)) return r;
  if (auto r = month_forms(words, trimmed)) return r;
  return bare_year_form(text, words);
}

}  // namespace txnorm
