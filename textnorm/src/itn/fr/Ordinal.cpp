#include "textnorm/src/itn/fr/Ordinal.h"

#include <utility>

#include "textnorm/src/itn/fr/Cardinal.h"
#include "textnorm/src/itn/fr/FrText.h"
#include "textnorm/src/itn/fr/Tables.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

using fr::Int128;

constexpr std::string_view kCentury = " siècle";       // 8 bytes
constexpr std::string_view kCenturyOrdinal = "ième siècle";  // 13 bytes

struct Ending {
  std::string_view spoken;
  std::string_view marker;
  int alone_value;  // the form's value when nothing stands before it; 0 for "ième"
};

// In matching order.
constexpr Ending kEndings[] = {
    {"premiers", "ᵉʳˢ", 1}, {"premier", "ᵉʳ", 1},  {"premières", "ʳᵉˢ", 1}, {"première", "ʳᵉ", 1},
    {"seconds", "ᵈˢ", 2},   {"second", "ᵈ", 2},    {"secondes", "ᵈᵉˢ", 2},  {"seconde", "ᵈᵉ", 2},
    {"ièmes", "ᵉˢ", 0},     {"ième", "ᵉ", 0},
};

bool ends_with(std::string_view text, std::string_view ending) {
  return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

// Trailing hyphens removed, then white space trimmed at both ends.
std::string_view clean_stem(std::string_view stem) {
  while (!stem.empty() && stem.back() == '-') stem.remove_suffix(1);
  return trim(stem);
}

// Centuries past a million would spell out thousands of "M": they are no
// century anyone dictates, and the text would grow without bound.
constexpr Int128 kLargestRoman = 1000000;

std::optional<std::string> to_roman(Int128 value) {
  if (value < 1 || value > kLargestRoman) return std::nullopt;
  static constexpr std::pair<int, std::string_view> kSymbols[] = {
      {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
      {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
  auto rest = static_cast<long>(value);
  std::string out;
  for (const auto& [amount, symbol] : kSymbols) {
    while (rest >= amount) {
      out += symbol;
      rest -= amount;
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> itn_fr_ordinal_stem_piece(
    const std::vector<std::pair<std::string_view, std::string_view>>& stems, std::string_view piece) {
  if (piece.empty()) return std::nullopt;
  for (const auto& [stem, word] : stems) {
    if (piece == stem) return std::string(word);
  }
  return std::string(piece);
}

std::optional<std::string> itn_fr_ordinal_cardinal_words(std::string_view stem) {
  if (stem.empty()) return std::nullopt;
  const auto& stems = FR_ORDINAL_STEMS();
  std::vector<std::string_view> pieces;
  if (fr::contains(stem, "-")) {
    std::size_t from = 0;
    while (true) {
      std::size_t hyphen = stem.find('-', from);
      pieces.push_back(stem.substr(from, hyphen == std::string_view::npos ? std::string_view::npos : hyphen - from));
      if (hyphen == std::string_view::npos) break;
      from = hyphen + 1;
    }
  } else if (fr::contains(stem, " ")) {
    pieces = split_white_space(stem);
  }
  if (!pieces.empty()) {
    std::string joined;
    for (std::string_view piece : pieces) {
      auto word = itn_fr_ordinal_stem_piece(stems, piece);
      if (!word) continue;
      if (!joined.empty()) joined.push_back(' ');
      joined += *word;
    }
    if (!joined.empty()) return joined;
  }
  for (const auto& [whole, word] : stems) {
    if (stem == whole) return std::string(word);
  }
  return std::string(stem);
}

std::optional<std::string> itn_fr_ordinal_tag(std::string_view span) {
  std::string_view text = fr::lowered_span(span);
  // Every form holds one of these.
  if (!fr::contains(text, "ième") && !fr::contains(text, "premi") && !fr::contains(text, "second")) {
    return std::nullopt;
  }

  if (ends_with(text, kCentury)) {
    if (!ends_with(text, kCenturyOrdinal)) return std::nullopt;
    std::string_view stem = clean_stem(fr::drop_suffix(text, kCenturyOrdinal.size()));
    if (stem.empty()) return std::nullopt;
    auto words = itn_fr_ordinal_cardinal_words(stem);
    if (!words) return std::nullopt;
    auto value = itn_fr_number_words(*words);
    if (!value) return std::nullopt;
    auto roman = to_roman(*value);
    if (!roman) return std::nullopt;
    return *roman + "ᵉ siècle";
  }

  for (const Ending& ending : kEndings) {
    if (ending.alone_value != 0 && text == ending.spoken) {
      return fr::to_decimal(ending.alone_value) + std::string(ending.marker);
    }
  }

  if (text.size() < 5) return std::nullopt;
  for (const Ending& ending : kEndings) {
    if (!ends_with(text, ending.spoken)) continue;
    std::string_view stem = clean_stem(fr::drop_suffix(text, ending.spoken.size()));
    std::string words;
    if (ending.alone_value != 0) {
      if (stem.empty()) return fr::to_decimal(ending.alone_value) + std::string(ending.marker);
      words = stem;
    } else {
      auto cardinal_words = itn_fr_ordinal_cardinal_words(stem);
      if (!cardinal_words) return std::nullopt;
      words = std::move(*cardinal_words);
    }
    std::optional<Int128> value;
    if (words == "premier" || words == "première") {
      value = 1;
    } else if (words == "second" || words == "seconde") {
      value = 2;
    } else {
      value = itn_fr_number_words(words);
    }
    if (!value) return std::nullopt;
    return fr::to_decimal(*value) + std::string(ending.marker);
  }
  return std::nullopt;
}

}  // namespace txnorm
