#include "textnorm/src/tn/en/Alphanumeric.h"

#include "textnorm/src/lib/RuleHelpers.h"
#include "textnorm/src/lib/Text.h"
#include "textnorm/src/tn/en/Mod.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"

namespace txnorm {
namespace {

constexpr WrittenSpoken EN_CODE_SYMBOL_WORDS[] = {
    {"#", "hash"},  {"$", "dollar"}, {"%", "percent"},          {"&", "and"},
    {"*", "asterisk"}, {"+", "plus"}, {"=", "equals"},          {"@", "at"},
    {"\xC2\xA3", "pound"}, {"\xC2\xA5", "yen"}, {"\xE2\x82\xA9", "won"}, {"\xE2\x82\xAC", "euro"}};


void append_unit(std::string& out, std::string_view unit) {
  if (!out.empty() && out.back() != '-' && out.back() != '/') out.push_back(' ');
  out += unit;
}

std::string digit_run_words(std::string_view run, bool piece_has_letter) {
  bool spell;
  if (run.front() == '0') {
    spell = true;
  } else if (!piece_has_letter) {
    spell = run.size() > 4;
  } else if (run.size() <= 2) {
    spell = false;
  } else {
    spell = run.find_first_not_of('0', 1) != std::string_view::npos;
  }
  if (spell) return en_digits_spoken(run);
  // At most four digits, or a digit followed by zeros: the value fits unless
  // the run of zeros is very long.
  auto value = en_parse_digits_i64(run);
  return value ? tn_en_number_to_words(*value) : en_digits_spoken(run);
}

}  // namespace

bool en_alphanumeric_piece_words(std::string_view piece, std::string& out) {
  bool has_letter = false;
  for (char c : piece) has_letter = has_letter || is_ascii_letter(c);
  std::size_t i = 0;
  while (i < piece.size()) {
    std::size_t end = i;
    if (is_ascii_letter(piece[i])) {
      while (end < piece.size() && is_ascii_letter(piece[end])) ++end;
      append_unit(out, piece.substr(i, end - i));
    } else if (is_ascii_digit(piece[i])) {
      while (end < piece.size() && is_ascii_digit(piece[end])) ++end;
      append_unit(out, digit_run_words(piece.substr(i, end - i), has_letter));
    } else if (const WrittenSpoken* s = written_at(EN_CODE_SYMBOL_WORDS, piece, i)) {
      end = i + s->written.size();
      append_unit(out, s->spoken);
    } else {
      return false;
    }
    i = end;
  }
  return true;
}

std::optional<std::string> tn_en_alphanumeric_expand(std::string_view span) {
  std::string_view text = trim_span(span);
  // One token: a blank anywhere ends it at once (other white space fails below).
  if (text.empty() || text.find(' ') != std::string_view::npos) return std::nullopt;
  bool any_digit = false;
  for (std::size_t i = 0; i < text.size();) {
    char c = text[i];
    if (is_ascii_digit(c) || is_ascii_letter(c) || c == '-' || c == '/') {
      any_digit = any_digit || is_ascii_digit(c);
      ++i;
    } else if (const WrittenSpoken* s = written_at(EN_CODE_SYMBOL_WORDS, text, i)) {
      i += s->written.size();
    } else {
      return std::nullopt;
    }
  }
  if (!any_digit) return std::nullopt;
  // Chemical formulas ("CO2", "H2") are left to later rules.
  if (text.size() > 1) {
    char last = text.back();
    bool capitals = true;
    for (char c : text.substr(0, text.size() - 1)) capitals = capitals && c >= 'A' && c <= 'Z';
    if (capitals && (last == '0' || last == '1' || last == '2')) return std::nullopt;
  }
  // Per-ratio: digits, "/", one letter.
  std::size_t slash = text.find('/');
  if (slash != std::string_view::npos && slash > 0 && slash + 2 == text.size() && is_ascii_letter(text.back()) &&
      en_all_digits(text.substr(0, slash))) {
    auto value = en_parse_digits_i64(text.substr(0, slash));
    if (!value) return std::nullopt;
    char letter = text.back();
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    return tn_en_number_to_words(*value) + " per " + std::string(1, letter);
  }
  std::string out;
  std::size_t start = 0;
  while (true) {
    std::size_t cut = text.find_first_of("-/", start);
    std::string_view piece = text.substr(start, cut == std::string_view::npos ? cut : cut - start);
    if (!en_alphanumeric_piece_words(piece, out)) return std::nullopt;
    if (cut == std::string_view::npos) break;
    out.push_back(text[cut]);
    start = cut + 1;
  }
  if (out == text) return std::nullopt;
  return out;
}

}  // namespace txnorm
