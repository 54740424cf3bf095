#include "textnorm/src/itn/en/Telephone.h"

#include <vector>

#include "textnorm/src/itn/en/Cardinal.h"
#include "textnorm/src/itn/en/EnText.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

using en::Int128;

constexpr std::string_view kTens[] = {"twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};
constexpr std::string_view kTeens[] = {"ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                       "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
constexpr std::string_view ITN_EN_PHONE_WORDS[] = {
    "zero",   "one",     "two",      "three",    "four",     "five",    "six",       "seven",
    "eight",  "nine",    "oh",       "o",        "double",   "triple",  "ten",       "eleven",
    "twelve", "thirteen", "fourteen", "fifteen", "sixteen",  "seventeen", "eighteen", "nineteen",
    "twenty", "thirty",  "forty",    "fifty",    "sixty",    "seventy", "eighty",    "ninety",
};
constexpr std::string_view ITN_EN_PHONE_BLOCK_WORDS[] = {"hundred", "thousand", "lakh",        "crore",
                                                         "million", "billion",  "trillion",    "quadrillion",
                                                         "quintillion", "sextillion"};
constexpr std::string_view ITN_EN_CODE_WORDS[] = {"rx", "dov", "gtx", "amd", "cpu", "gpu", "usb", "hdmi"};

template <std::size_t N>
bool one_of(std::string_view word, const std::string_view (&list)[N]) {
  for (std::string_view w : list) {
    if (w == word) return true;
  }
  return false;
}

std::string joined(std::string_view a, std::string_view b) {
  std::string out(a);
  out.push_back(' ');
  out.append(b);
  return out;
}

// Reads digit words word by word. `dotted` is the reading of one dotted
// group: no "triple", and a number word takes the next word whenever the
// pair reads.
std::string read_digits(const std::vector<std::string_view>& words, bool dotted) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string_view w = words[i];
    const bool has_next = i + 1 < words.size();
    if (w == "double" && has_next) {
      if (auto d = itn_en_telephone_digit(words[i + 1])) {
        out.append(2, *d);
        ++i;
        continue;
      }
      if (auto v = itn_en_cardinal_parse(words[i + 1])) {
        std::string digits = en::to_decimal(*v);
        out += digits + digits;
        ++i;
        continue;
      }
    }
    if (!dotted && w == "triple" && has_next) {
      if (auto d = itn_en_telephone_digit(words[i + 1])) {
        out.append(3, *d);
        ++i;
        continue;
      }
    }
    if (auto d = itn_en_telephone_digit(w)) {
      out.push_back(*d);
      continue;
    }
    auto value = itn_en_cardinal_parse(w);
    if (dotted && has_next) {
      if (auto pair = itn_en_cardinal_parse(joined(w, words[i + 1]))) {
        out += en::to_decimal(*pair);
        ++i;
        continue;
      }
    }
    if (!value) continue;  // not a number word: skipped without trace
    if (!dotted && has_next) {
      auto pair = itn_en_cardinal_parse(joined(w, words[i + 1]));
      if (pair && *pair != *value) {
        out += en::to_decimal(*pair);
        ++i;
        continue;
      }
    }
    out += en::to_decimal(*value);
  }
  return out;
}

std::string group_digits(const std::string& d, bool after_plus) {
  const std::size_t n = d.size();
  if (n <= 2) return after_plus ? d : std::string();
  if (n == 3) return d;
  if (n == 7) return d.substr(0, 3) + "-" + d.substr(3);
  if (n == 10) return d.substr(0, 3) + "-" + d.substr(3, 3) + "-" + d.substr(6);
  if (n == 11) return d.substr(0, 1) + " " + d.substr(1, 3) + "-" + d.substr(4, 3) + "-" + d.substr(7);
  if (n >= 12) return d.substr(0, 3) + " " + d.substr(3, 4) + " " + d.substr(7, n - 11) + " " + d.substr(n - 4);
  return d.substr(0, 3) + "-" + d.substr(3);  // 4, 5, 6, 8, 9
}

// "g t x ten eighty" -> "GTX 1080", "one b two" -> "1b2"; nothing when the
// span is not such a code.
std::optional<std::string> letter_code(std::string_view trimmed) {
  std::vector<std::string_view> words = en::split_words(trimmed);
  if (words.size() < 2) return std::nullopt;
  std::vector<std::string> lower;
  for (std::string_view w : words) lower.push_back(lower_full(w));
  auto is_letter = [](const std::string& w) { return w.size() == 1 && w[0] >= 'a' && w[0] <= 'z' && w[0] != 'o'; };
  auto is_number_word = [](const std::string& w) {
    return itn_en_telephone_digit(w) || itn_en_telephone_is_tens(w) || itn_en_telephone_is_teen(w);
  };
  bool any_letter = false;
  bool any_number = false;
  bool all_code = true;
  for (const std::string& w : lower) {
    any_letter = any_letter || is_letter(w);
    any_number = any_number || is_number_word(w);
    all_code = all_code && (is_letter(w) || is_number_word(w));
  }
  if (!any_letter || !any_number) return std::nullopt;
  const bool compact = itn_en_telephone_digit(lower[0]).has_value() && all_code;

  std::string out;
  std::string run;
  bool after_number = false;
  auto space_unless_open = [&] {
    if (!out.empty() && out.back() != ' ') out.push_back(' ');
  };
  auto flush_run = [&](bool spaced) {
    if (run.empty()) return;
    const bool pad = spaced && !compact && !after_number;
    if (pad) space_unless_open();
    std::string written = run;
    if (itn_en_telephone_is_code_word(run)) {
      for (char& c : written) c = static_cast<char>(c - 'a' + 'A');
    }
    out += written;
    if (pad && run != "x") out.push_back(' ');
    run.clear();
  };
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = lower[i];
    if (is_letter(w)) {
      run += w;
      continue;
    }
    flush_run(true);
    const bool has_next = i + 1 < words.size();
    const std::string* next = has_next ? &lower[i + 1] : nullptr;
    std::optional<std::string> number;
    if (itn_en_telephone_is_tens(w) && next && itn_en_telephone_is_tens(*next)) {
      Int128 first = *itn_en_cardinal_parse(w);
      Int128 second = *itn_en_cardinal_parse(*next);
      number = en::to_decimal(first / 10 * 1000 + second);
      ++i;
    } else if (itn_en_telephone_is_teen(w) && next && itn_en_telephone_is_tens(*next)) {
      Int128 teen = *itn_en_cardinal_parse(w);
      Int128 tens = *itn_en_cardinal_parse(*next);
      number = en::to_decimal(teen * 100 + tens);
      ++i;
    } else if (auto pair = next && itn_en_telephone_is_tens(w) ? itn_en_cardinal_parse(joined(w, *next))
                                                               : std::nullopt;
               pair && *pair > *itn_en_cardinal_parse(w)) {
      number = en::to_decimal(*pair);
      ++i;
    } else if (auto d = itn_en_telephone_digit(w)) {
      number = std::string(1, *d);
    } else if (auto v = itn_en_cardinal_parse(w); v && *v >= 10 && *v <= 99) {
      number = en::to_decimal(*v);
    }
    if (number) {
      out += *number;
      after_number = true;
    } else {
      space_unless_open();
      out += words[i];
      after_number = false;
    }
  }
  flush_run(false);
  if (out.empty() || out == trimmed) return std::nullopt;
  return out;
}

}  // namespace

std::optional<char> itn_en_telephone_digit(std::string_view word) { return itn_en_digit_word_value(word); }
bool itn_en_telephone_is_tens(std::string_view word) { return one_of(word, kTens); }
bool itn_en_telephone_is_teen(std::string_view word) { return one_of(word, kTeens); }
bool itn_en_telephone_is_code_word(std::string_view word) { return one_of(word, ITN_EN_CODE_WORDS); }

std::optional<std::string> itn_en_telephone_digits(std::string_view text) {
  std::string digits = read_digits(en::split_words(text), false);
  if (digits.empty()) return std::nullopt;
  return digits;
}

std::optional<std::string> itn_en_telephone_format(std::string_view text) {
  std::string code;
  std::string_view rest = text;
  if (text.size() > 4 && text.starts_with("plus ")) {
    std::vector<std::string_view> words = en::split_words(text.substr(5));
    std::size_t used = 0;
    if (words.size() >= 2 && itn_en_telephone_is_tens(words[0])) {
      auto v = itn_en_cardinal_parse(joined(words[0], words[1]));
      if (v && *v >= 10 && *v <= 999) {
        code = en::to_decimal(*v);
        used = 2;
      }
    }
    if (used == 0 && !words.empty()) {
      if (auto d = itn_en_telephone_digit(words[0])) {
        code.push_back(*d);
        used = 1;
        if (words.size() >= 2) {
          if (auto d2 = itn_en_telephone_digit(words[1])) {
            code.push_back(*d2);
            used = 2;
          }
        }
      } else if (itn_en_telephone_is_tens(words[0])) {
        code = en::to_decimal(*itn_en_cardinal_parse(words[0]));
        used = 1;
      }
    }
    if (used > 0) {
      std::string remaining = en::join_words(words, used);
      std::size_t at = remaining.empty() ? std::string_view::npos : text.find(remaining);
      if (at == std::string_view::npos) return std::nullopt;
      rest = text.substr(at);
    }
  }
  auto digits = itn_en_telephone_digits(rest);
  if (!digits) return std::nullopt;
  if (code.empty() && digits->size() < 3) return std::nullopt;
  std::string grouped = group_digits(*digits, !code.empty());
  if (code.empty()) return grouped;
  return "+" + code + " " + grouped;
}

std::optional<std::string> itn_en_telephone_tag(std::string_view span) {
  const std::string_view trimmed = en::trim(span);
  const std::string lowered = en::lower_trimmed(span);
  const std::string_view text = lowered;
  if (en::contains(text, ",") || en::contains(text, " point ")) return std::nullopt;

  if (en::contains(text, " dot ")) {
    std::vector<std::string_view> pieces = en::split_at_every(text, " dot ");
    if (pieces.size() < 2) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      std::string digits = read_digits(en::split_words(pieces[i]), true);
      if (digits.empty()) return std::nullopt;
      if (i > 0) out.push_back('.');
      out += digits;
    }
    return out;
  }

  if (std::size_t at = text.find("ssn"); at != std::string_view::npos) {
    std::string_view rest = trim_start(text.substr(at + 3));
    if (rest.starts_with("is ")) rest.remove_prefix(3);
    auto digits = itn_en_telephone_digits(rest);
    if (!digits || digits->size() < 9) return std::nullopt;
    const std::string number = digits->substr(0, 3) + "-" + digits->substr(3, 2) + "-" + digits->substr(5, 4);
    std::string word = lowered.size() == trimmed.size() ? std::string(trimmed.substr(at, 3)) : "ssn";
    std::string_view before = en::trim(text.substr(0, at));
    if (before.empty()) return word + " is " + number;
    return std::string(before) + " " + word + " is " + number;
  }

  if (auto code = letter_code(trimmed)) return code;

  bool phone_word = false;
  for (std::string_view w : en::split_words(text)) {
    if (one_of(w, ITN_EN_PHONE_BLOCK_WORDS)) return std::nullopt;
    phone_word = phone_word || one_of(w, ITN_EN_PHONE_WORDS);
  }
  if (!phone_word) return std::nullopt;
  return itn_en_telephone_format(text);
}

}  // namespace txnorm
