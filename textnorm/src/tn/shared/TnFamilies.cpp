#include "textnorm/src/tn/shared/TnFamilies.h"

#include "textnorm/src/lib/Text.h"
#include "textnorm/src/tn/en/Mod.h"

namespace txnorm {
namespace {

bool is_group_end(char c) { return c == ' ' || c == '(' || c == ')' || c == '-' || c == '.'; }

// Whether the text begins with the ASCII prefix, letters in any case. The
// prefixes are ASCII, so this is the test on the lower-cased text, and the cut
// after them falls after ASCII characters.
bool starts_with_ascii_ci(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && ascii_iequals(text.substr(0, prefix.size()), prefix);
}

}  // namespace

bool tn_is_amount_text(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return is_ascii_digit(c) || c == ' ' || c == ',' || c == '.'; });
}

std::optional<std::int64_t> tn_minor_value(std::string_view fraction) {
  fraction = trim(fraction);
  if (fraction.empty()) return 0;
  char a = fraction[0];
  if (fraction.size() == 1) {
    if (!is_ascii_digit(a)) return std::nullopt;
    return 10 * (a - '0');
  }
  // Both bytes are checked ASCII before they are read as characters.
  char b = fraction[1];
  if (!is_ascii_digit(b)) return std::nullopt;
  if (is_ascii_digit(a)) return 10 * (a - '0') + (b - '0');
  if (a == '+') return b - '0';
  if (a == '-') return -(b - '0');
  return std::nullopt;
}

std::optional<MajorMinor> tn_major_minor(std::string_view amount, std::string_view separators, bool read_minor) {
  if (amount.empty()) return std::nullopt;
  std::size_t cut = std::string_view::npos;
  for (char separator : separators) {
    cut = amount.find(separator);
    if (cut != std::string_view::npos) break;
  }
  if (cut == std::string_view::npos) {
    auto major = en_parse_digits_i64(keep_digits(amount));
    if (!major) return std::nullopt;
    return MajorMinor{*major, 0};
  }
  std::string whole = keep_digits(amount.substr(0, cut));
  std::optional<std::int64_t> major = whole.empty() ? std::optional<std::int64_t>(0) : en_parse_digits_i64(whole);
  if (!major) return std::nullopt;
  if (!read_minor) return MajorMinor{*major, 0};
  auto minor = tn_minor_value(amount.substr(cut + 1));
  if (!minor) return std::nullopt;
  return MajorMinor{*major, *minor};
}

std::optional<std::string> tn_grouped_digits(std::string_view text, std::u32string_view separators) {
  std::string digits;
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = next_code_point(text, pos);
    if (c >= U'0' && c <= U'9') {
      digits.push_back(static_cast<char>(c));
    } else if (separators.find(c) == std::u32string_view::npos) {
      return std::nullopt;
    }
  }
  if (digits.empty()) return std::nullopt;
  return digits;
}

std::string tn_signed_words(const NumberReading& reading, bool negative, std::int64_t value) {
  std::string words = reading.words(value);
  if (!negative) return words;
  return concat({reading.minus, " ", words});
}

std::string tn_point_words(const NumberReading& reading, bool negative, std::int64_t whole,
                           std::string_view fraction) {
  return concat({tn_signed_words(reading, negative, whole), " ", reading.point, " ",
                 tn_spell_digits(reading.digits, fraction)});
}

std::optional<DecimalNumber> tn_decimal_number(std::string_view number, char separator) {
  std::size_t cut = number.find(separator);
  if (cut == std::string_view::npos) return std::nullopt;
  std::string_view whole = number.substr(0, cut), fraction = number.substr(cut + 1);
  bool negative = whole.starts_with('-');
  if (negative) whole.remove_prefix(1);
  if ((!whole.empty() && !en_all_digits(whole)) || !en_all_digits(fraction)) return std::nullopt;
  std::optional<std::int64_t> value = whole.empty() ? std::optional<std::int64_t>(0) : en_parse_digits_i64(whole);
  if (!value) return std::nullopt;
  return DecimalNumber{negative, *value, fraction};
}

std::optional<std::string> tn_scaled_number(std::string_view number, char separator, const NumberReading& reading) {
  std::size_t cut = separator == '\0' ? std::string_view::npos : number.find(separator);
  if (cut == std::string_view::npos) {
    auto value = en_parse_digits_i64(keep_digits(number));
    if (!value) return std::nullopt;
    return reading.words(*value);
  }
  auto value = en_parse_digits_i64(number.substr(0, cut));
  if (!value) return std::nullopt;
  return tn_point_words(reading, false, *value, number.substr(cut + 1));
}

char tn_point_only(std::string_view number) { return number.find('.') != std::string_view::npos ? '.' : '\0'; }

char tn_point_then_comma(std::string_view number) {
  if (number.find('.') != std::string_view::npos) return '.';
  return number.find(',') != std::string_view::npos ? ',' : '\0';
}

std::optional<std::string> tn_cardinal_rule(std::string_view span, std::u32string_view separators,
                                            const NumberReading& reading) {
  std::string_view t = trim_span(span);
  if (t.empty()) return std::nullopt;
  bool negative = t.front() == '-';
  if (negative) t.remove_prefix(1);
  auto digits = tn_grouped_digits(t, separators);
  if (!digits) return std::nullopt;
  auto value = en_parse_digits_i64(*digits);
  if (!value) return std::nullopt;
  return tn_signed_words(reading, negative, *value);
}

std::optional<std::string> tn_whitelist_lookup(const WordMap<std::string>& table, std::string_view span) {
  auto it = table.find(trim_span(span));
  if (it == table.end()) return std::nullopt;
  return it->second;
}

std::optional<MeasureQuantity> tn_measure_quantity(std::string_view text, std::string_view symbol,
                                                   std::string_view separators) {
  auto number = tn_measure_number(text, symbol);
  if (!number) return std::nullopt;
  std::string_view kept = number->kept;
  std::size_t cut = std::string_view::npos;
  for (char separator : separators) {
    cut = kept.find(separator);
    if (cut != std::string_view::npos) break;
  }
  if (cut == std::string_view::npos) {
    auto value = en_parse_digits_i64(kept);
    if (!value) return std::nullopt;
    return MeasureQuantity{number->negative, *value, false, {}};
  }
  std::string_view whole = kept.substr(0, cut);
  std::optional<std::int64_t> value = whole.empty() ? std::optional<std::int64_t>(0) : en_parse_digits_i64(whole);
  if (!value) return std::nullopt;
  return MeasureQuantity{number->negative, *value, true, std::string(kept.substr(cut + 1))};
}

std::optional<std::string> tn_measure_reading(const NumberReading& reading, std::string_view text,
                                              std::string_view symbol, std::string_view singular,
                                              std::string_view plural, std::string_view separators) {
  auto quantity = tn_measure_quantity(text, symbol, separators);
  if (!quantity) return std::nullopt;
  if (quantity->has_fraction) {
    return concat({tn_point_words(reading, quantity->negative, quantity->whole, quantity->fraction), " ", plural});
  }
  return concat({tn_signed_words(reading, quantity->negative, quantity->whole), " ",
                 quantity->whole == 1 ? singular : plural});
}

std::optional<std::string> tn_electronic_address(std::string_view span, std::string_view at_word,
                                                 const SchemeReadings& schemes,
                                                 std::string (*spell_dotted)(std::string_view)) {
  std::string_view t = trim_span(span);
  if (t.empty()) return std::nullopt;
  if (std::size_t at = t.find('@'); at != std::string_view::npos) {
    std::string_view local = t.substr(0, at), domain = t.substr(at + 1);
    if (local.empty() || domain.empty()) return std::nullopt;
    return concat({spell_dotted(local), at_word, spell_dotted(domain)});
  }
  return tn_web_address(t, schemes, spell_dotted);
}

std::optional<MeasureNumber> tn_measure_number(std::string_view text, std::string_view symbol) {
  std::string_view num = trim(text.substr(0, text.size() - symbol.size()));
  if (num.empty()) return std::nullopt;
  bool negative = num.front() == '-';
  if (negative) num = trim(num.substr(1));
  std::string kept = keep_number_chars(num);
  if (kept.empty()) return std::nullopt;
  return MeasureNumber{negative, std::move(kept)};
}

bool tn_unit_fits_end(std::string_view text, std::string_view symbol) {
  if (!text.ends_with(symbol)) return false;
  if (text.size() == symbol.size()) return true;
  char before = text[text.size() - symbol.size() - 1];
  if (symbol.size() == 1 && is_ascii_letter(symbol[0])) return before == ' ';
  return before == ' ' || is_ascii_digit(before);
}

std::optional<std::string> tn_web_address(std::string_view t, const SchemeReadings& schemes,
                                          std::string (*spell_dotted)(std::string_view)) {
  std::string out;
  std::string_view rest = t;
  if (starts_with_ascii_ci(t, "https://")) {
    out = schemes.https;
    rest = t.substr(8);
  } else if (starts_with_ascii_ci(t, "http://")) {
    out = schemes.http;
    rest = t.substr(7);
  } else if (!starts_with_ascii_ci(t, "www.")) {
    return std::nullopt;
  }
  if (!out.empty() && !rest.empty()) out += ' ';
  out += spell_dotted(rest);
  return out;
}

std::vector<std::string> tn_phone_groups(std::string_view text) {
  std::vector<std::string> groups;
  std::string current;
  for (char c : text) {
    if (is_ascii_digit(c)) {
      current.push_back(c);
    } else if (is_group_end(c) && !current.empty()) {
      groups.push_back(std::move(current));
      current.clear();
    }
  }
  if (!current.empty()) groups.push_back(std::move(current));
  return groups;
}

std::optional<std::string> tn_phone_expand(std::string_view span, Language language, std::string_view plus_word) {
  std::string_view t = trim_span(span);
  if (t.empty()) return std::nullopt;
  std::size_t digits = 0;
  bool has_separator = false;
  for (char c : t) {
    if (is_ascii_digit(c)) {
      ++digits;
    } else if (is_group_end(c)) {
      has_separator = true;
    } else if (c != '+') {
      return std::nullopt;
    }
  }
  if (digits < 7 || !has_separator) return std::nullopt;
  bool plus = t.front() == '+';
  // Spaces after the "+" end no group, so they need no trimming.
  std::vector<std::string> groups = tn_phone_groups(plus ? t.substr(1) : t);
  if (groups.empty()) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (i > 0) out += ", ";
    if (i == 0 && plus) out += concat({plus_word, " "});
    out += tn_spell_digits(language, groups[i]);
  }
  return out;
}

}  // namespace txnorm
