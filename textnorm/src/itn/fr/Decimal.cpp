#include "textnorm/src/itn/fr/Decimal.h"

#include <array>

#include "textnorm/src/itn/fr/Cardinal.h"
#include "textnorm/src/itn/fr/FrText.h"
#include "textnorm/src/itn/fr/Support.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

// Scale words that may end a decimal span, longest spelling of each first.
constexpr std::array<std::string_view, 11> kScaleEndings = {
    "trillions", "trillion", "billiards", "billiard", "billions", "billion",
    "milliards", "milliard", "millions",  "million",  "mille"};

bool ends_with(std::string_view text, std::string_view ending) {
  return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

}  // namespace

std::optional<std::int64_t> itn_fr_integer_or_zero(std::string_view text) {
  std::string_view trimmed = trim(text);
  if (trimmed.empty()) return std::nullopt;
  std::string lowered = fr::lower(trimmed);
  if (lowered == "zero" || lowered == "zéro") return 0;
  auto value = itn_fr_number_words(lowered);
  if (!value) return std::nullopt;
  return fr::to_int64(*value);
}

std::optional<std::string> itn_fr_decimal_compose(std::string_view text) {
  bool negative = false;
  if (text.size() > 5 && text.substr(0, 6) == "moins ") {
    negative = true;
    text.remove_prefix(6);
  }
  std::string integer_part;
  std::string_view fraction_words;
  if (text.size() > 7 && text.substr(0, 8) == "virgule ") {
    fraction_words = text.substr(8);
  } else {
    std::size_t mark = text.find(" virgule ");
    if (mark == std::string_view::npos) return std::nullopt;
    std::string_view integer_words = text.substr(0, mark);
    fraction_words = text.substr(mark + 9);
    if (!integer_words.empty()) {
      auto value = itn_fr_integer_or_zero(integer_words);
      if (!value) return std::nullopt;
      integer_part = fr::to_grouped_decimal(*value);
    }
  }

  std::string digits;
  const auto words = split_white_space(fraction_words);
  if (words.empty()) return std::nullopt;
  for (std::string_view word : words) {
    if (auto digit = itn_fr_digit_word_value(word)) {
      digits.push_back(static_cast<char>('0' + *digit));
      continue;
    }
    auto value = itn_fr_number_words(word);
    if (!value || *value < 0) return std::nullopt;
    digits += fr::to_decimal(*value);
  }

  std::string out;
  if (negative) out.push_back('-');
  out += integer_part;
  out.push_back(',');
  if (digits.size() > 3) {
    for (std::size_t i = 0; i < digits.size(); ++i) {
      if (i > 0 && i % 3 == 0) out.push_back(' ');
      out.push_back(digits[i]);
    }
  } else {
    out += digits;
  }
  return out;
}

namespace {

// `received` is the span before lower-casing, trimmed: the scale word is
// written as it stood there.
std::optional<std::string> decimal_tag(std::string_view text, std::string_view received) {
  for (std::string_view scale : kScaleEndings) {
    if (!ends_with(text, scale)) continue;
    std::string_view number_words = trim(fr::drop_suffix(text, scale.size()));
    std::optional<std::string> number;
    if (fr::contains(number_words, "virgule ")) {
      number = itn_fr_decimal_compose(number_words);
    } else if (auto value = itn_fr_integer_or_zero(number_words)) {
      number = fr::to_decimal(*value);
    }
    if (number) {
      // The same number of bytes at the end of the span as received, when
      // those bytes are the scale word in some letter case.
      std::string_view spoken = scale;
      if (received.size() >= scale.size()) {
        std::string_view tail = received.substr(received.size() - scale.size());
        if (ascii_iequals(tail, scale)) spoken = tail;
      }
      return fr::concat({*number, " ", spoken});
    }
    break;
  }
  if (!fr::contains(text, "virgule")) return std::nullopt;
  return itn_fr_decimal_compose(text);
}

}  // namespace

std::optional<std::string> itn_fr_decimal_tag(std::string_view span) {
  return decimal_tag(fr::lowered_span(span), trim(span));
}

std::optional<std::string> fr::decimal_tag_lowered(std::string_view text) { return decimal_tag(text, text); }

}  // namespace txnorm
