#include "textnorm/src/itn/hi/Cardinal.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <utility>

#include "textnorm/src/itn/hi/HiText.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

struct NumberWord {
  std::string_view word;
  std::int64_t value;
};

// The words for 0 to 99 with their variant spellings; 124 entries.
constexpr std::array<NumberWord, 124> kNumberWords = {{
    {"शुन्य", 0}, {"शून्य", 0},
    {"एक", 1},
    {"दो", 2},
    {"तीन", 3},
    {"चार", 4},
    {"पाँच", 5}, {"पांच", 5}, {"पांचो", 5},
    {"छः", 6}, {"छह", 6}, {"छे", 6},
    {"सात", 7},
    {"आठ", 8},
    {"नौ", 9},
    {"दस", 10},
    {"ग्यारह", 11},
    {"बारह", 12},
    {"तेरह", 13},
    {"चौदह", 14},
    {"पंडरह", 15}, {"पंदरह", 15}, {"पंद्रह", 15}, {"पन्द्रह", 15},
    {"सोलह", 16},
    {"सत्रह", 17},
    {"अठारह", 18}, {"अठाहर", 18}, {"अठाहरवीं", 18},
    {"उन्नीस", 19},
    {"बीस", 20},
    {"इक्कीस", 21},
    {"बाईस", 22},
    {"तेईस", 23},
    {"चौबीस", 24},
    {"पच्चीस", 25},
    {"छब्बीस", 26},
    {"सत्ताईस", 27},
    {"अट्ठाईस", 28},
    {"उनतीस", 29},
    {"तीस", 30},
    {"इकतीस", 31}, {"इकत्तीस", 31},
    {"बत्तीस", 32},
    {"तैंतीस", 33},
    {"चौंतीस", 34},
    {"पैंतिस", 35}, {"पैंतीस", 35},
    {"छतीस", 36}, {"छत्तीस", 36},
    {"सैंतीस", 37},
    {"अड़तीस", 38},
    {"उनतालीस", 39},
    {"चालीस", 40},
    {"इकतालीस", 41},
    {"बयालीस", 42},
    {"तैंतालीस", 43},
    {"चौवालीस", 44},
    {"पैंतालिस", 45}, {"पैंतालीस", 45},
    {"छियालीस", 46},
    {"सैंतालीस", 47},
    {"अड़तालीस", 48},
    {"उनचास", 49},
    {"पचास", 50},
    {"इक्यावन", 51},
    {"बावन", 52},
    {"तिरपन", 53}, {"तिरेपन", 53},
    {"चौंवन", 54}, {"चौवन", 54},
    {"पचपन", 55},
    {"छप्पन", 56},
    {"सत्तावन", 57},
    {"अट्ठावन", 58},
    {"उनसठ", 59},
    {"साठ", 60},
    {"इकसठ", 61},
    {"बासठ", 62},
    {"तिरसठ", 63},
    {"चौंसठ", 64},
    {"पैंसठ", 65},
    {"छियासठ", 66},
    {"सड़सठ", 67}, {"सरसठ", 67},
    {"अड़सठ", 68},
    {"उनहत्तर", 69},
    {"सत्तर", 70},
    {"इकहत्तर", 71},
    {"बहत्तर", 72},
    {"तिहत्तर", 73},
    {"चौहत्तर", 74},
    {"पचहत्तर", 75}, {"पिछत्तर", 75},
    {"छिहत्तर", 76},
    {"सतत्तर", 77},
    {"अठत्तर", 78}, {"अठहत्तर", 78},
    {"उनासी", 79}, {"उन्नासी", 79},
    {"अस्सी", 80},
    {"इक्यासी", 81},
    {"बयासी", 82},
    {"तिरासी", 83},
    {"चौरासी", 84},
    {"पचासी", 85}, {"पच्चासी", 85},
    {"छियासी", 86},
    {"सत्तासी", 87},
    {"अठासी", 88},
    {"नवासी", 89},
    {"नब्बे", 90},
    {"इक्यानबे", 91}, {"इक्यानवे", 91},
    {"बानवे", 92},
    {"तिरानवे", 93},
    {"चौरानवे", 94},
    {"पंचानवे", 95}, {"पिचानवे", 95},
    {"छियानवे", 96},
    {"सत्तानवे", 97},
    {"अट्ठानवे", 98},
    {"निन्यानवे", 99}, {"निन्यानवें", 99},
}};

struct ScaleEntry {
  std::array<std::string_view, 2> names;  // an unused second name is empty
  std::int64_t value;
};

// Largest first: the order in which the parser looks for a scale word.
constexpr std::array<ScaleEntry, 5> kScaleWords = {{
    {{"अरब", ""}, 1000000000},
    {{"करोड़", ""}, 10000000},
    {{"लाख", ""}, 100000},
    {{"हज़ार", "हजार"}, 1000},
    {{"सौ", ""}, 100},
}};

constexpr std::array<std::string_view, 7> kFractionWords = {
    "सवा", "साढ़े", "डेढ़", "ढाई", "पौन", "पौने", "पौना",
};

constexpr std::array<std::string_view, 29> kUnitWords = {
    "घन", "इंच", "फुट", "मीटर", "लीटर", "पिंट", "गैलन", "एकड़", "वर्ष", "वर्ग",
    "घंटे", "ग्राम", "महीने", "महीना", "दर्जन", "दशमलव", "किग्रा", "ऐंपीयर", "कैल्विन", "मीट्रिक",
    "किलोमीटर", "मिलीमीटर", "हेक्टेयर", "सेल्सियस", "माइक्रॉन", "मिलिग्राम", "डेसिग्राम", "वर्गसेंटीमीटर",
    "क्यूबिकमिलीमीटर",
};

bool has_name(const ScaleEntry& entry, std::string_view word) {
  return !word.empty() && (entry.names[0] == word || entry.names[1] == word);
}

void append_digit(std::string& out, int d) { append_utf8(out, static_cast<char32_t>(0x0966 + d)); }

std::string two_digits(std::int64_t value) {
  std::string ascii = std::to_string(value < 0 ? -value : value);
  if (ascii.size() < 2) ascii.insert(0, 2 - ascii.size(), '0');
  std::string out = value < 0 ? "-" : "";
  itn_hi_ascii_digits_to_devanagari(ascii, out);
  return out;
}

}  // namespace

std::optional<std::int64_t> itn_hi_number_value(std::string_view word) {
  // Built once from the table; looked up by the exact word.
  static const std::unordered_map<std::string_view, std::int64_t> kByWord = [] {
    std::unordered_map<std::string_view, std::int64_t> map;
    for (const NumberWord& n : kNumberWords) map.emplace(n.word, n.value);
    return map;
  }();
  if (auto hit = kByWord.find(word); hit != kByWord.end()) return hit->second;
  return std::nullopt;
}

std::optional<std::int64_t> itn_hi_scale_word_value(std::string_view word) {
  for (const ScaleEntry& s : kScaleWords) {
    if (has_name(s, word)) return s.value;
  }
  return std::nullopt;
}

bool itn_hi_is_fraction_word(std::string_view word) {
  return std::find(kFractionWords.begin(), kFractionWords.end(), word) != kFractionWords.end();
}

bool itn_hi_is_number_like(std::string_view word) {
  return itn_hi_number_value(word) || itn_hi_scale_word_value(word) || itn_hi_is_fraction_word(word);
}

std::optional<std::int64_t> itn_hi_parse_words(const std::vector<std::string_view>& words) {
  if (words.empty()) return std::nullopt;
  if (words.size() == 1) {
    if (auto v = itn_hi_number_value(words[0])) return v;
    return itn_hi_scale_word_value(words[0]);
  }
  for (const ScaleEntry& s : kScaleWords) {
    auto at = std::find_if(words.begin(), words.end(), [&](std::string_view w) { return has_name(s, w); });
    if (at == words.end()) continue;
    std::size_t k = static_cast<std::size_t>(at - words.begin());
    std::int64_t base = s.value;
    if (k > 0) {
      auto left = itn_hi_parse_words({words.begin(), at});
      if (!left || __builtin_mul_overflow(*left, s.value, &base)) return std::nullopt;
    }
    if (k + 1 == words.size()) return base;
    auto right = itn_hi_parse_words({at + 1, words.end()});
    std::int64_t sum = 0;
    if (!right || __builtin_add_overflow(base, *right, &sum)) return std::nullopt;
    return sum;
  }
  return std::nullopt;
}

std::int64_t itn_hi_smallest_scale(const std::vector<std::string_view>& words) {
  std::optional<std::int64_t> smallest;
  for (std::string_view w : words) {
    if (auto v = itn_hi_scale_word_value(w); v && (!smallest || *v < *smallest)) smallest = v;
  }
  return smallest.value_or(1);
}

std::optional<std::int64_t> itn_hi_parse_with_fraction(const std::vector<std::string_view>& words) {
  if (words.empty()) return std::nullopt;
  std::string_view first = words[0];
  if (!itn_hi_is_fraction_word(first)) return itn_hi_parse_words(words);
  if (words.size() == 1) return std::nullopt;
  std::vector<std::string_view> rest(words.begin() + 1, words.end());
  auto x = itn_hi_parse_words(rest);
  if (!x) return std::nullopt;
  std::int64_t m = itn_hi_smallest_scale(rest);
  std::int64_t delta = 0;
  if (first == "सवा") {
    delta = m / 4;
  } else if (first == "साढ़े" || first == "डेढ़") {
    delta = m / 2;
  } else if (first == "ढाई") {
    delta = m + m / 2;
  } else {
    delta = -(m / 4);  // पौन, पौने, पौना
  }
  std::int64_t result = 0;
  if (__builtin_add_overflow(*x, delta, &result)) return std::nullopt;
  return result;
}

std::string itn_hi_devanagari_number(std::int64_t value) {
  std::string ascii = std::to_string(value);
  std::string out;
  out.reserve(ascii.size() * 3);
  std::string_view digits = ascii;
  if (value < 0) {
    out.push_back('-');
    digits.remove_prefix(1);
  }
  itn_hi_ascii_digits_to_devanagari(digits, out);
  return out;
}

std::vector<HiToken> itn_hi_split_trailing_punct(const std::vector<std::string_view>& tokens) {
  std::vector<HiToken> out;
  out.reserve(tokens.size());
  for (std::string_view t : tokens) {
    if (!t.empty() && std::string_view("!,.:;?").find(t.back()) != std::string_view::npos) {
      out.push_back({t.substr(0, t.size() - 1), t.substr(t.size() - 1)});
    } else {
      out.push_back({t, {}});
    }
  }
  return out;
}

std::vector<int> itn_hi_digit_word_values(const std::vector<std::string_view>& words) {
  std::vector<int> out;
  for (std::string_view w : words) {
    if (auto v = itn_hi_number_value(w); v && *v < 10) out.push_back(static_cast<int>(*v));
  }
  return out;
}

std::string itn_hi_digits_to_devanagari(const std::vector<int>& digits) {
  std::string out;
  out.reserve(digits.size() * 3);
  itn_hi_append_devanagari_digits(digits, out);
  return out;
}

void itn_hi_append_devanagari_digits(const std::vector<int>& digits, std::string& out) {
  for (int d : digits) append_digit(out, d);
}

void itn_hi_ascii_digits_to_devanagari(std::string_view digits, std::string& out) {
  for (char c : digits) append_digit(out, c - '0');
}

void itn_hi_localize_digits(std::string_view text, std::string& out) {
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      append_digit(out, c - '0');
    } else {
      out.push_back(c);
    }
  }
}

std::string itn_hi_clock_text(std::int64_t hour, std::int64_t minute, bool has_seconds, std::int64_t second) {
  std::string out = itn_hi_devanagari_number(hour) + ":" + two_digits(minute);
  if (has_seconds) out += hi::concat({":", two_digits(second)});
  return out;
}

bool itn_hi_is_minute_word(std::string_view word) { return word == "मिनट"; }

bool itn_hi_is_second_word(std::string_view word) { return word == "सेकण्ड" || word == "सेकंड"; }

bool itn_hi_is_unit_word(std::string_view word) {
  return std::find(kUnitWords.begin(), kUnitWords.end(), word) != kUnitWords.end();
}

std::string itn_hi_cardinal_tag(std::string_view text) {
  std::vector<std::string_view> tokens = hi::split_tokens(text);
  if (tokens.empty()) return std::string(text);
  std::vector<HiToken> records = itn_hi_split_trailing_punct(tokens);
  hi::Pieces out;
  constexpr std::size_t kMaxWindow = 15;
  for (std::size_t i = 0; i < records.size();) {
    bool done = false;
    for (std::size_t j = std::min(i + kMaxWindow, records.size()); j > i; --j) {
      std::vector<std::string_view> words;
      bool any = false;
      for (std::size_t k = i; k < j; ++k) {
        words.push_back(records[k].word);
        any = any || itn_hi_is_number_like(records[k].word);
      }
      if (!any) break;  // shorter windows hold a subset of these words
      if (auto value = itn_hi_parse_with_fraction(words)) {
        out.push_back(itn_hi_devanagari_number(*value) + std::string(records[j - 1].punctuation));
        i = j;
        done = true;
        break;
      }
    }
    if (!done) {
      out.emplace_back(tokens[i]);
      ++i;
    }
  }
  return hi::join(out);
}

}  // namespace txnorm
