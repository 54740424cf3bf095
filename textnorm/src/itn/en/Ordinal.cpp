#include "textnorm/src/itn/en/Ordinal.h"

#include <vector>

#include "textnorm/src/itn/en/Cardinal.h"
#include "textnorm/src/itn/en/EnText.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {

const std::unordered_map<std::string_view, int>& ITN_EN_ORDINAL_UNITS() {
  static const std::unordered_map<std::string_view, int> table = {
      {"zeroth", 0},       {"first", 1},        {"second", 2},        {"third", 3},
      {"fourth", 4},       {"fifth", 5},        {"sixth", 6},         {"seventh", 7},
      {"eighth", 8},       {"ninth", 9},        {"tenth", 10},        {"eleventh", 11},
      {"twelfth", 12},     {"thirteenth", 13},  {"fourteenth", 14},   {"fifteenth", 15},
      {"sixteenth", 16},   {"seventeenth", 17}, {"eighteenth", 18},   {"nineteenth", 19},
  };
  return table;
}

const std::unordered_map<std::string_view, int>& ITN_EN_ORDINAL_TENS() {
  static const std::unordered_map<std::string_view, int> table = {
      {"twentieth", 20}, {"thirtieth", 30},  {"fortieth", 40},  {"fiftieth", 50},
      {"sixtieth", 60},  {"seventieth", 70}, {"eightieth", 80}, {"ninetieth", 90},
  };
  return table;
}

const std::unordered_map<std::string_view, int>& ITN_EN_ORDINAL_SCALES() {
  static const std::unordered_map<std::string_view, int> table = {
      {"hundredth", 100}, {"thousandth", 1000}, {"millionth", 1000000}, {"billionth", 1000000000},
  };
  return table;
}

std::optional<std::string> itn_en_ordinal_tag(std::string_view span) {
  using en::Int128;
  if (en::is_ascii(span)) {
    en::LowerWord last(en::last_ascii_word(span));
    if (!ITN_EN_ORDINAL_UNITS().contains(last.view()) && !ITN_EN_ORDINAL_TENS().contains(last.view()) &&
        !ITN_EN_ORDINAL_SCALES().contains(last.view())) {
      return std::nullopt;
    }
    if (!itn_en_all_number_words(span, {}, true)) return std::nullopt;
  }
  std::string lowered = lower_full(span);
  std::vector<std::string_view> words = en::split_words(lowered);
  if (words.empty()) return std::nullopt;

  std::string_view last = words.back();
  bool scale = false;
  Int128 h;
  if (auto it = ITN_EN_ORDINAL_UNITS().find(last); it != ITN_EN_ORDINAL_UNITS().end()) {
    h = it->second;
  } else if (auto it2 = ITN_EN_ORDINAL_TENS().find(last); it2 != ITN_EN_ORDINAL_TENS().end()) {
    h = it2->second;
  } else if (auto it3 = ITN_EN_ORDINAL_SCALES().find(last); it3 != ITN_EN_ORDINAL_SCALES().end()) {
    h = it3->second;
    scale = true;
  } else {
    return std::nullopt;
  }

  Int128 value = h;
  if (words.size() > 1) {
    std::optional<Int128> f = itn_en_cardinal_parse(en::join_words(words, 0, words.size() - 1));
    if (!f) return std::nullopt;
    if (scale) {
      if (__builtin_mul_overflow(*f, h, &value)) return std::nullopt;
    } else {
      // The preceding number must leave room for the ordinal word:
      // "twenty first" but not "twenty one first" or "twenty twelfth".
      if ((h < 10 && *f % 10 != 0) || (h >= 10 && *f % 100 != 0)) return std::nullopt;
      if (__builtin_add_overflow(*f, h, &value)) return std::nullopt;
    }
  }

  const char* suffix = "th";
  int last_two = static_cast<int>(value % 100);
  int last_one = static_cast<int>(value % 10);
  if (last_two < 11 || last_two > 13) {
    if (last_one == 1) suffix = "st";
    if (last_one == 2) suffix = "nd";
    if (last_one == 3) suffix = "rd";
  }
  return en::to_decimal(value) + suffix;
}

}  // namespace txnorm
