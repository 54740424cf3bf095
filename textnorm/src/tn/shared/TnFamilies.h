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

// A currency sign written before the amount and the currency it names.
template <typename Currency>
struct CurrencySign {
  std::string_view sign;
  const Currency* currency;
};

// The money rules' shape: an amount followed by "€" or "EUR" is read with the
// euro (only its digits and separators count); otherwise the text must begin
// with one of the signs, and what follows is a number with a scale word or a
// plain amount.
template <typename Currency, std::size_t P, std::size_t S>
std::optional<std::string> tn_money_expand(
    std::string_view span, const CurrencySign<Currency> (&signs)[P], const Currency& euro,
    const std::string_view (&scale_words)[S],
    std::optional<std::string> (*amount)(std::string_view amount, const Currency& currency),
    std::optional<std::string> (*scaled)(std::string_view number, std::string_view word, const Currency& currency)) {
  std::string_view t = trim_span(span);
  if (t.empty()) return std::nullopt;
  if (t.size() >= 3 && (t.ends_with("\xE2\x82\xAC") || t.ends_with("EUR"))) {
    if (auto answer = amount(trim(t.substr(0, t.size() - 3)), euro)) return answer;
  }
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

// --- Measures ---

// The number before a unit symbol: trimmed, an optional leading "-" (then
// trimmed again), and only its ASCII digits, "," and "." kept. Nothing when no
// such character is left.
struct MeasureNumber {
  bool negative;
  std::string kept;
};
std::optional<MeasureNumber> tn_measure_number(std::string_view text, std::string_view symbol);

// Whether the text ends with the unit symbol at a boundary: a one-letter
// symbol needs a space before it ("5 m", not "5m"); any other a space or an
// ASCII digit ("5km", "50 %").
bool tn_unit_fits_end(std::string_view text, std::string_view symbol);

// The units whose symbol fits the end of the text, longest symbol first
// ("km/h" before "h").
template <typename UnitMap>
std::vector<std::pair<std::string_view, const UnitNames*>> tn_unit_candidates(std::string_view text,
                                                                            const UnitMap& units) {
  std::vector<std::pair<std::string_view, const UnitNames*>> out;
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
                                             std::optional<std::string> (*read)(std::string_view text,
                                                                                std::string_view symbol,
                                                                                const UnitNames& names)) {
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

// --- Telephone numbers ---

// Runs of ASCII digits ended by a space, "(", ")", "-" or "."; other
// characters are skipped without ending a run ("030/123" is one group).
std::vector<std::string> tn_phone_groups(std::string_view text);

// At least seven digits, only digits and " ()+-." and at least one of
// " ()-.": the groups, each digit by digit, joined by ", "; a leading "+" is
// said as `plus_word` before the first group.
std::optional<std::string> tn_phone_expand(std::string_view span, Language language, std::string_view plus_word);

}  // namespace txnorm
