// Steps the measure, electronic-address and telephone rules of several
// languages share, parametrised by what differs between them: the unit map,
// the spoken symbol names, the scheme readings, the dot word and the word
// before an international prefix.
// Thread-safe: pure functions.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "textnorm/src/lib/Text.h"
#include "textnorm/src/lib/Tokens.h"
#include "textnorm/src/lib/WordTables.h"
#include "textnorm/src/tn/shared/DigitWords.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"

namespace txnorm {

// --- Numbers with a scale word ---

struct ScaledNumber {
  std::string_view number;
  std::string_view word;
};

// The first of the scale words the text ends with (no space needed before
// it) such that the text before it, trimmed at the end, is non-empty and,
// when `accept` is given, accepted by it.
template <std::size_t N>
std::optional<ScaledNumber> tn_split_scale(std::string_view text, const std::string_view (&words)[N],
                                           bool (*accept)(std::string_view) = nullptr) {
  for (std::string_view word : words) {
    if (!text.ends_with(word)) continue;
    std::string_view number = trim_end(text.substr(0, text.size() - word.size()));
    if (number.empty() || (accept && !accept(number))) continue;
    return ScaledNumber{number, word};
  }
  return std::nullopt;
}

// --- Amounts and plain numbers ---

// Only ASCII digits, spaces, "," and ".".
bool tn_is_amount_text(std::string_view text);
// The cents after a decimal separator (trimmed): none gives 0, one digit
// counts tens ("5,5" is fifty); of more, only the first two characters are
// read, as two digits, or a sign and a digit. Anything else gives nothing.
std::optional<std::int64_t> tn_minor_value(std::string_view fraction);
// The ASCII digits of a number written with group separators: every other
// character must be one of `separators` (a UTF-8 text of allowed characters);
// nothing when another character or no digit is found.
std::optional<std::string> tn_grouped_digits(std::string_view text, std::u32string_view separators);

// An amount without scale word as whole and minor units. The first of
// `separators` found in the text cuts it: before the cut only the ASCII digits
// count (none reads 0), after it tn_minor_value. Without a separator the
// text's digits (at least one) are the whole units. Nothing on overflow.
// Without `read_minor` (a currency with no minor unit) the minor units are 0
// and what follows the cut is not read.
struct MajorMinor {
  std::int64_t major, minor;
};
std::optional<MajorMinor> tn_major_minor(std::string_view amount, std::string_view separators,
                                         bool read_minor = true);

// A currency sign written before the amount and the currency it names.
template <typename Currency>
struct CurrencySign {
  std::string_view sign;
  const Currency* currency;
};

// A currency sign or code written after the amount and the currency it names.
template <typename Currency>
struct CurrencySuffix {
  std::string_view suffix;
  const Currency* currency;
};

// The prefix form of the money rules: the text must begin with one of the
// signs, and what follows is a number with a scale word or a plain amount.
template <typename Currency, std::size_t P, std::size_t S>
std::optional<std::string> tn_money_prefix_form(
    std::string_view t, const CurrencySign<Currency> (&signs)[P], const std::string_view (&scale_words)[S],
    std::optional<std::string> (*amount)(std::string_view amount, const Currency& currency),
    std::optional<std::string> (*scaled)(std::string_view number, std::string_view word, const Currency& currency)) {
  for (const CurrencySign<Currency>& sign : signs) {
    if (!t.starts_with(sign.sign)) continue;
    std::string_view rest = trim(t.substr(sign.sign.size()));
    if (rest.empty()) return std::nullopt;
    if (auto number = tn_split_scale(rest, scale_words, &tn_is_amount_text)) {
      return scaled(number->number, number->word, *sign.currency);
    }
    if (!tn_is_amount_text(rest)) return std::nullopt;
    return amount(rest, *sign.currency);
  }
  return std::nullopt;
}

// The money rules' shape: an amount followed by one of the suffixes is read
// with its currency (only its digits and separators count); otherwise the
// prefix form.
template <typename Currency, std::size_t Q, std::size_t P, std::size_t S>
std::optional<std::string> tn_money_expand(
    std::string_view span, const CurrencySuffix<Currency> (&suffixes)[Q], const CurrencySign<Currency> (&signs)[P],
    const std::string_view (&scale_words)[S],
    std::optional<std::string> (*amount)(std::string_view amount, const Currency& currency),
    std::optional<std::string> (*scaled)(std::string_view number, std::string_view word, const Currency& currency)) {
  std::string_view t = trim_span(span);
  if (t.empty()) return std::nullopt;
  for (const CurrencySuffix<Currency>& suffix : suffixes) {
    if (!t.ends_with(suffix.suffix)) continue;
    if (auto answer = amount(trim(t.substr(0, t.size() - suffix.suffix.size())), *suffix.currency)) return answer;
  }
  return tn_money_prefix_form(t, signs, scale_words, amount, scaled);
}

// The same with "€" and "EUR" as the only suffixes, both naming the euro.
template <typename Currency, std::size_t P, std::size_t S>
std::optional<std::string> tn_money_expand(
    std::string_view span, const CurrencySign<Currency> (&signs)[P], const Currency& euro,
    const std::string_view (&scale_words)[S],
    std::optional<std::string> (*amount)(std::string_view amount, const Currency& currency),
    std::optional<std::string> (*scaled)(std::string_view number, std::string_view word, const Currency& currency)) {
  const CurrencySuffix<Currency> suffixes[] = {{"\xE2\x82\xAC", &euro}, {"EUR", &euro}};
  return tn_money_expand(span, suffixes, signs, scale_words, amount, scaled);
}

// --- Reading numbers ---

// How a language says a signed number and a number with a fractional part.
struct NumberReading {
  std::string (*words)(std::int64_t value);  // the language's number words
  std::string_view minus;                    // said before a negative number
  std::string_view point;                    // said for the decimal separator
  Language digits;                           // whose digit words read the fraction
};

// "{minus} {words}" or the words alone.
std::string tn_signed_words(const NumberReading& reading, bool negative, std::int64_t value);
// "{minus} {words} {point} {digits}": the fraction's ASCII digits one by one,
// every other character skipped.
std::string tn_point_words(const NumberReading& reading, bool negative, std::int64_t whole,
                           std::string_view fraction);

// A number with a decimal separator: an optional "-", ASCII digits (none reads
// 0), the first `separator`, then one or more ASCII digits. Nothing when a part
// fails or the whole part overflows 64 bits.
struct DecimalNumber {
  bool negative;
  std::int64_t whole;
  std::string_view fraction;
};
std::optional<DecimalNumber> tn_decimal_number(std::string_view number, char separator);

// The decimal rules' shape: an optional scale word at the end (kept after the
// reading), the separator `separator` picks for the number ('\0': none, no
// result), and the number read with `reading`.
template <std::size_t S>
std::optional<std::string> tn_decimal_rule(std::string_view span, const std::string_view (&scale_words)[S],
                                           char (*separator)(std::string_view number),
                                           const NumberReading& reading) {
  std::string_view t = trim_span(span);
  if (t.empty()) return std::nullopt;
  std::string_view number = t, scale;
  if (auto scaled = tn_split_scale(t, scale_words)) {
    number = scaled->number;
    scale = scaled->word;
  }
  char cut = separator(number);
  if (cut == '\0') return std::nullopt;
  auto parts = tn_decimal_number(number, cut);
  if (!parts) return std::nullopt;
  std::string out = tn_point_words(reading, parts->negative, parts->whole, parts->fraction);
  if (!scale.empty()) out = concat({out, " ", scale});
  return out;
}

// The number before a scale word of an amount: with `separator` ('\0':
// none) in it, the bare digits before it (within 64 bits) and the digits after
// it one by one ("{words} {point} {digits}"); without, the value of all its
// digits. Nothing when that fails.
std::optional<std::string> tn_scaled_number(std::string_view number, char separator, const NumberReading& reading);

// Decimal separators of the decimal rules: "." only; or "." when present,
// else ","; '\0' when there is none.
char tn_point_only(std::string_view number);
char tn_point_then_comma(std::string_view number);

// The cardinal rules' shape: an optional leading "-", then ASCII digits and
// only the `separators` (at least one digit), all digits read as one value.
std::optional<std::string> tn_cardinal_rule(std::string_view span, std::u32string_view separators,
                                            const NumberReading& reading);

// The whitelist rules' shape: the trimmed span looked up exactly.
std::optional<std::string> tn_whitelist_lookup(const WordMap<std::string>& table, std::string_view span);

// --- Measures ---

// The number before a unit symbol: trimmed, an optional leading "-" (then
// trimmed again), and only its ASCII digits, "," and "." kept. Nothing when no
// such character is left.
struct MeasureNumber {
  bool negative;
  std::string kept;
};
std::optional<MeasureNumber> tn_measure_number(std::string_view text, std::string_view symbol);

// The number before a unit symbol read as a whole part and, after the first
// of `separators` present in the kept characters, a fraction (spoken digit by
// digit by the caller). The whole part may be empty (0); otherwise it must be
// all digits within 64 bits. Nothing when no number is left or it fails.
struct MeasureQuantity {
  bool negative;
  std::int64_t whole;
  bool has_fraction;
  std::string fraction;
};
std::optional<MeasureQuantity> tn_measure_quantity(std::string_view text, std::string_view symbol,
                                                   std::string_view separators = ",.");

// A measure read with `reading`: the quantity before the symbol, then the
// singular name for a whole 1 (also after "-"), the plural for anything else.
std::optional<std::string> tn_measure_reading(const NumberReading& reading, std::string_view text,
                                              std::string_view symbol, std::string_view singular,
                                              std::string_view plural, std::string_view separators = ",.");

// Whether the text ends with the unit symbol at a boundary: a one-letter
// symbol needs a space before it ("5 m", not "5m"); any other a space or an
// ASCII digit ("5km", "50 %").
bool tn_unit_fits_end(std::string_view text, std::string_view symbol);

// The units whose symbol fits the end of the text, longest symbol first
// ("km/h" before "h").
template <typename UnitMap>
std::vector<std::pair<std::string_view, const typename UnitMap::mapped_type*>> tn_unit_candidates(
    std::string_view text, const UnitMap& units) {
  std::vector<std::pair<std::string_view, const typename UnitMap::mapped_type*>> out;
  for (const auto& [symbol, names] : units) {
    if (tn_unit_fits_end(text, symbol)) out.emplace_back(symbol, &names);
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  return out;
}

// The measure rules' shape: every unit whose symbol fits the end of the
// trimmed span, longest first, until `read` gives the number and unit words.
template <typename UnitMap>
std::optional<std::string> tn_measure_expand(std::string_view span, const UnitMap& units,
                                             std::optional<std::string> (*read)(
                                                 std::string_view text, std::string_view symbol,
                                                 const typename UnitMap::mapped_type& names)) {
  std::string_view t = trim_span(span);
  if (t.empty()) return std::nullopt;
  for (const auto& [symbol, names] : tn_unit_candidates(t, units)) {
    if (auto answer = read(t, symbol, *names)) return answer;
  }
  return std::nullopt;
}

// --- Electronic addresses ---

// One piece of an address: a symbol of the table by its name, an ASCII letter
// lower-cased, a digit by the language's word; anything else (non-ASCII
// letters, "?", "=", ...) is not spoken. Single spaces between.
template <std::size_t N>
std::string tn_spell_symbols(std::string_view piece, const WrittenSpoken (&symbols)[N], Language language) {
  std::string out;
  auto add = [&out](std::string_view item) {
    if (!out.empty()) out += ' ';
    out += item;
  };
  for (std::size_t i = 0; i < piece.size(); ++i) {
    char c = piece[i];
    if (const WrittenSpoken* symbol = written_at(symbols, piece, i)) {
      add(symbol->spoken);
    } else if (is_ascii_letter(c)) {
      char lower = static_cast<char>(c | 0x20);
      add(std::string_view(&lower, 1));
    } else if (auto word = tn_digit_word(language, static_cast<unsigned char>(c))) {
      add(*word);
    }
  }
  return out;
}

struct SchemeReadings {
  std::string_view https;  // what is said for "https://"
  std::string_view http;   // and for "http://"
};

// A web address that begins with "https://", "http://" or "www." (letters in
// any case): the scheme's reading, then the rest as the language's dotted
// name. Anything else gives nothing.
std::optional<std::string> tn_web_address(std::string_view trimmed, const SchemeReadings& schemes,
                                          std::string (*spell_dotted)(std::string_view));

// The electronic rules' shape: an e-mail address (cut at the first "@", both
// sides non-empty) spelled as "{local}{at_word}{domain}", or a web address.
std::optional<std::string> tn_electronic_address(std::string_view span, std::string_view at_word,
                                                 const SchemeReadings& schemes,
                                                 std::string (*spell_dotted)(std::string_view));

// --- Telephone numbers ---

// Runs of ASCII digits ended by a space, "(", ")", "-" or "."; other
// characters are skipped without ending a run ("030/123" is one group).
std::vector<std::string> tn_phone_groups(std::string_view text);

// At least seven digits, only digits and " ()+-." and at least one of
// " ()-.": the groups, each digit by digit, joined by ", "; a leading "+" is
// said as `plus_word` before the first group.
std::optional<std::string> tn_phone_expand(std::string_view span, Language language, std::string_view plus_word);

}  // namespace txnorm
