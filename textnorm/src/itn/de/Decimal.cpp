#include "textnorm/src/itn/de/Decimal.h"

#include "textnorm/src/itn/de/Cardinal.h"
#include "textnorm/src/itn/de/DeText.h"
#include "textnorm/src/itn/de/Money.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

using de::Int128;

std::optional<std::string> with_comma(std::string_view t, const de::LoweredSpan& span) {
  static constexpr std::string_view kScalesAfterDigits[] = {
      "millionen", "million", "milliarden", "milliarde", "billionen", "billion",
      "billiarden", "billiarde", "trillionen", "trillion", "tausend"};
  std::string sign;
  if (t.size() > 5 && t.starts_with("minus ")) {
    sign = "-";
    t.remove_prefix(6);
  }
  std::size_t at = t.find("komma");
  std::string_view integer_text = trim(t.substr(0, at));
  std::string_view fraction_text = trim(t.substr(at + 5));

  Int128 integer = 0;
  if (!integer_text.empty() && integer_text != "null") {
    auto value = itn_de_cardinal_parse(integer_text);
    if (!value) return std::nullopt;
    integer = *value;
  }

  std::string_view scale;
  for (std::string_view s : kScalesAfterDigits) {
    if (fraction_text.ends_with(s)) {
      scale = fraction_text.substr(fraction_text.size() - s.size());
      fraction_text = trim(de::drop_suffix(fraction_text, s));
      break;
    }
  }
  // The digits after the comma are read one word per digit, as spoken.
  auto digits = itn_de_digit_words(fraction_text);
  if (!digits) return std::nullopt;
  std::string out = sign + de::to_decimal(integer) + "," + *digits;
  if (!scale.empty()) out += de::concat({" ", span.original(scale)});
  return out;
}

std::optional<std::string> before_scale_word(std::string_view t, const de::LoweredSpan& span) {
  static constexpr std::string_view kScales[] = {"millionen", "million", "milliarden",
                                                 "milliarde", "billionen", "billion"};
  if (t.size() <= 6) return std::nullopt;
  for (std::string_view s : kScales) {
    if (!t.ends_with(s)) continue;
    std::string_view before = trim(de::drop_suffix(t, s));
    if (before.empty()) continue;
    // "eine milliarde fünfhundert millionen" is no multiple of a million: the
    // cardinal tagger writes it whole.
    if (de::has_large_scale_group(before)) return std::nullopt;
    auto value = itn_de_cardinal_parse(before);
    if (!value) return std::nullopt;
    return de::to_decimal(*value) + " " + span.original(t.substr(t.size() - s.size()));
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> itn_de_decimal_tag(std::string_view span) {
  de::LoweredSpan lowered(span);
  std::string_view t = lowered.text();
  if (de::contains(t, "komma")) return with_comma(t, lowered);
  return before_scale_word(t, lowered);
}

}  // namespace txnorm
