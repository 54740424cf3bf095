#include "textnorm/src/itn/es/Decimal.h"

#include <vector>

#include "textnorm/src/itn/es/Cardinal.h"
#include "textnorm/src/itn/es/EsText.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

// Words of value 0 to 29: the unit words without "veintiuna".
std::optional<int> decimal_word_value(std::string_view word) {
  if (word == "veintiuna") return std::nullopt;
  auto hit = ITN_ES_UNITS().find(word);
  if (hit == ITN_ES_UNITS().end()) return std::nullopt;
  return static_cast<int>(hit->second);
}

std::optional<int> tens_value(std::string_view word) {
  auto hit = ITN_ES_TENS().find(word);
  if (hit == ITN_ES_TENS().end()) return std::nullopt;
  return static_cast<int>(hit->second);
}

std::optional<int> hundreds_value(std::string_view word) {
  auto hit = ITN_ES_HUNDREDS().find(word);
  if (hit == ITN_ES_HUNDREDS().end()) return std::nullopt;
  return static_cast<int>(hit->second);
}

// A digit word from 1 to 9 after "y".
std::optional<int> digit_after_y(std::string_view word) {
  auto digit = itn_es_digit_word_value(word);
  if (digit && *digit > 0) return digit;
  return std::nullopt;
}

// "y" and a digit word at words[i], words[i + 1].
std::optional<int> y_digit(const std::vector<std::string_view>& words, std::size_t i) {
  if (i + 1 < words.size() && words[i] == "y") return digit_after_y(words[i + 1]);
  return std::nullopt;
}

// `text` is a view into the prepared `span`.
std::optional<std::string> separated(std::string_view span, std::string_view text, std::string_view separator,
                                     std::string_view mark) {
  std::size_t at = text.find(separator);
  if (at == std::string_view::npos) return std::nullopt;
  auto whole = itn_es_number_words(text.substr(0, at));
  auto [rest, scale] = itn_es_split_scale_word(text.substr(at + separator.size()));
  auto digits = itn_es_decimal_digits(rest);
  if (!whole || !digits) return std::nullopt;
  std::string out = es::to_decimal(*whole);
  out += mark;
  out += *digits;
  if (scale) {
    out += ' ';
    out += es::spoken_form(span, text.substr(text.size() - scale->size()));
  }
  return out;
}

bool is_scale_word(std::string_view word) {
  for (std::string_view s : ITN_ES_SCALE_WORDS()) {
    if (s == word) return true;
  }
  return false;
}

}  // namespace

const std::array<std::string_view, 10>& ITN_ES_SCALE_WORDS() {
  static constexpr std::array<std::string_view, 10> kWords = {
      "millón", "millones", "millardo", "millardos", "billón", "billones",
      "trillón", "trillones", "cuatrillón", "cuatrillones",
  };
  return kWords;
}

const std::array<std::string_view, 10>& itn_es_scale_words_by_ending() {
  // "cuatrillón" ends with "trillón": the longer word has to be tried first.
  static constexpr std::array<std::string_view, 10> kWords = {
      "millón", "millones", "millardo", "millardos", "billón", "billones",
      "cuatrillón", "cuatrillones", "trillón", "trillones",
  };
  return kWords;
}

std::optional<std::string> itn_es_decimal_digits(std::string_view text) {
  std::vector<std::string_view> words = split_white_space(text);
  std::string out;
  std::size_t i = 0;
  while (i < words.size()) {
    if (auto h = hundreds_value(words[i])) {
      int group = *h;
      std::size_t used = 1;
      if (i + 1 < words.size()) {
        if (auto t = tens_value(words[i + 1])) {
          group += *t;
          used = 2;
          if (auto d = y_digit(words, i + 2)) {
            group += *d;
            used = 4;
          }
        } else if (auto v = decimal_word_value(words[i + 1]); v && *v >= 1) {
          group += *v;
          used = 2;
        } else if (auto d = y_digit(words, i + 1)) {
          group += *d;
          used = 3;
        }
      }
      out += std::to_string(group);
      i += used;
    } else if (auto t = tens_value(words[i])) {
      if (auto d = y_digit(words, i + 1)) {
        out += std::to_string(*t + *d);
        i += 3;
      } else {
        out += std::to_string(*t);
        i += 1;
      }
    } else if (auto v = decimal_word_value(words[i])) {
      out += std::to_string(*v);
      i += 1;
    } else {
      return std::nullopt;
    }
  }
  if (out.empty()) return std::nullopt;
  return out;
}

std::pair<std::string_view, std::optional<std::string_view>> itn_es_split_scale_word(std::string_view text) {
  std::string_view t = trim(text);
  for (std::string_view scale : itn_es_scale_words_by_ending()) {
    if (es::ends_with(t, scale)) return {trim(es::drop_suffix(t, scale)), scale};
  }
  return {t, std::nullopt};
}

std::optional<std::string> itn_es_decimal_tag(std::string_view span) {
  const std::string& lowered = es::prepare(span);
  std::string_view text = lowered;
  std::string sign;
  if (text.size() > 5 && text.starts_with("menos ")) {
    text.remove_prefix(6);
    sign = "-";
  }
  bool ends_with_scale = false;
  for (std::string_view scale : itn_es_scale_words_by_ending()) ends_with_scale = ends_with_scale || es::ends_with(text, scale);
  if (!ends_with_scale && !es::contains(text, " coma ") && !es::contains(text, " punto ") &&
      !text.starts_with("punto ")) {
    return std::nullopt;
  }
  if (auto comma = separated(span, text, " coma ", ",")) return sign + *comma;
  if (auto point = separated(span, text, " punto ", ".")) return sign + *point;
  if (text.size() > 5 && text.starts_with("punto ")) {
    if (auto digits = itn_es_decimal_digits(trim(text.substr(6)))) return sign + "." + *digits;
  }
  std::vector<std::string_view> words = split_white_space(text);
  if (words.size() == 2 && is_scale_word(words[1])) {
    if (auto value = itn_es_number_words(words[0])) {
      return sign + es::to_decimal(*value) + " " + es::spoken_form(span, words[1]);
    }
  }
  for (std::string_view scale : itn_es_scale_words_by_ending()) {
    if (!es::ends_with(text, scale)) continue;
    std::string_view phrase = trim(es::drop_suffix(text, scale));
    if (phrase.empty() || !es::contains(phrase, " ")) continue;
    auto value = itn_es_number_words(phrase);
    if (!value) return std::nullopt;
    return sign + es::to_decimal(*value) + " " + es::spoken_form(span, text.substr(text.size() - scale.size()));
  }
  return std::nullopt;
}

}  // namespace txnorm
