#include "textnorm/src/itn/en/Decimal.h"

#include <vector>

#include "textnorm/src/itn/en/Cardinal.h"
#include "textnorm/src/itn/en/EnText.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {

std::optional<std::string> itn_en_decimal_convert(std::string_view text) {
  std::string sign;
  if (text.starts_with("minus ")) {
    sign = "-";
    text.remove_prefix(6);
  } else if (text.starts_with("negative ")) {
    sign = "-";
    text.remove_prefix(9);
  }

  std::string integer;
  std::string_view fraction_text;
  if (text.starts_with("point ")) {
    fraction_text = text.substr(6);
  } else {
    std::vector<std::string_view> pieces = en::split_at_every(text, " point ");
    if (pieces.size() != 2) return std::nullopt;
    if (!pieces[0].empty()) {
      auto value = itn_en_cardinal_parse(pieces[0]);
      if (!value) return std::nullopt;
      integer = en::to_decimal(*value);
    }
    fraction_text = pieces[1];
  }

  // Each fraction word on its own: "twenty five" gives "205", not "25".
  std::string digits;
  for (std::string_view word : en::split_words(fraction_text)) {
    if (auto digit = itn_en_digit_word_value(word)) {
      digits.push_back(*digit);
    } else if (auto value = itn_en_cardinal_parse(word)) {
      digits += en::to_decimal(*value);
    } else {
      return std::nullopt;
    }
  }
  if (digits.empty()) return std::nullopt;
  return sign + integer + "." + digits;
}

std::optional<std::string> itn_en_decimal_tag(std::string_view span) {
  std::string_view trimmed = en::trim(span);
  if (en::is_ascii(trimmed) && !itn_en_all_number_words(trimmed, {"point", "minus", "negative"})) {
    return std::nullopt;
  }
  if (en::is_ascii(trimmed) && !en::LowerAscii(trimmed).contains("point") && !en::ascii_iends_with(trimmed, "thousand") &&
      !en::ascii_iends_with(trimmed, "million") && !en::ascii_iends_with(trimmed, "billion") &&
      !en::ascii_iends_with(trimmed, "trillion")) {
    return std::nullopt;
  }
  std::string text = lower_full(trimmed);
  const std::size_t length = en::char_count(text);

  std::string_view scale;
  if (length > 7 && text.ends_with("trillion")) {
    scale = "trillion";
  } else if (length >= 7 && text.ends_with("billion")) {
    scale = "billion";
  } else if (length >= 7 && text.ends_with("million")) {
    scale = "million";
  } else if (length >= 8 && text.ends_with("thousand")) {
    scale = "thousand";
  }
  if (!scale.empty()) {
    std::string_view number_text = en::trim(std::string_view(text).substr(0, text.size() - scale.size()));
    std::string_view spoken_scale = en::last_chars(trimmed, scale.size());
    std::optional<std::string> number;
    if (en::contains(number_text, " point ") || number_text.starts_with("point ")) {
      number = itn_en_decimal_convert(number_text);
    } else if (auto value = itn_en_cardinal_parse(number_text)) {
      number = en::to_decimal(*value);
    }
    if (number) return *number + " " + std::string(spoken_scale);
  }
  return itn_en_decimal_convert(text);
}

}  // namespace txnorm
