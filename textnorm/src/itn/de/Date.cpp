#include "textnorm/src/itn/de/Date.h"

#include <array>
#include <bitset>
#include <memory>
#include <cstdint>
#include <iterator>
#include <string>

#include "textnorm/src/itn/de/Cardinal.h"
#include "textnorm/src/itn/de/DeText.h"
#include "textnorm/src/lib/RuleHelpers.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {

const GermanMonth ITN_DE_MONTHS[12] = {
    {"januar", "Jan."}, {"februar", "Feb."},  {"märz", "Mär."},      {"april", "Apr."},
    {"mai", "Mai"},     {"juni", "Jun."},     {"juli", "Jul."},      {"august", "Aug."},
    {"september", "Sep."}, {"oktober", "Okt."}, {"november", "Nov."}, {"dezember", "Dez."},
};

namespace {

using de::Int128;

// The year reader answers only for one or two words; longer texts are
// turned away before it splits them.
std::optional<int> year_of(std::string_view text) {
  if (de::count_words(text, 3) > 2) return std::nullopt;
  return itn_de_year_value(text);
}

std::optional<std::string> day_of_month(std::string_view day_text) {
  auto day = itn_de_ordinal_word_value(day_text);
  if (!day || *day < 1 || *day > 31) return std::nullopt;
  return de::to_decimal(*day);
}

std::optional<std::string> day_month_year(std::string_view t) {
  for (const GermanMonth& month : ITN_DE_MONTHS) {
    std::size_t at = t.find(month.name);
    if (at == std::string_view::npos) continue;
    auto day = day_of_month(trim(t.substr(0, at)));
    std::string_view year_text = trim(t.substr(at + month.name.size()));
    if (!day || year_text.empty()) return std::nullopt;
    auto year = year_of(year_text);
    if (!year) return std::nullopt;
    return *day + ". " + std::string(month.written) + " " + std::to_string(*year);
  }
  return std::nullopt;
}

std::optional<std::string> day_month(std::string_view t) {
  for (const GermanMonth& month : ITN_DE_MONTHS) {
    if (!t.ends_with(month.name)) continue;
    auto day = day_of_month(trim(de::drop_suffix(t, month.name)));
    if (!day) return std::nullopt;
    return *day + ". " + std::string(month.written);
  }
  return std::nullopt;
}

std::optional<std::string> month_year(std::string_view t) {
  for (const GermanMonth& month : ITN_DE_MONTHS) {
    if (!t.starts_with(month.name)) continue;
    std::string_view rest = trim(t.substr(month.name.size()));
    if (rest.empty()) continue;
    if (!de::contains(t, " ")) return std::nullopt;
    auto year = year_of(rest);
    if (!year) return std::nullopt;
    return std::string(month.written) + " " + std::to_string(*year);
  }
  return std::nullopt;
}

// The decade form either answers or ends the search (no year reading after it).
struct DecadeResult {
  bool matched = false;
  std::optional<std::string> text;
};

DecadeResult decade(std::string_view t, const de::LoweredSpan& span) {
  static constexpr std::string_view kDecades[] = {"achtziger", "siebziger", "sechziger", "fünfziger",
                                                  "vierziger", "dreißiger", "zwanziger", "neunziger"};
  if (!(t.ends_with("iger") || t.ends_with("er")) || t.size() <= 8) return {};
  for (std::string_view word : kDecades) {
    if (!t.ends_with(word)) continue;
    std::string_view before = trim(de::drop_suffix(t, word));
    if (before.empty()) return {true, std::nullopt};
    auto value = itn_de_cardinal_parse(before);
    if (!value) return {true, std::nullopt};
    return {true, de::to_decimal(*value) + " " + span.original(t.substr(t.size() - word.size()))};
  }
  return {};
}

}  // namespace

std::optional<__int128> itn_de_ordinal_word_value(std::string_view word) {
  static constexpr std::string_view kEndings4[] = {"ster", "sten", "stem", "stes"};
  static constexpr std::string_view kEndings3[] = {"ste", "ter", "ten", "tem", "tes"};
  static constexpr std::string_view kEndings2[] = {"te"};
  static constexpr std::pair<std::string_view, std::string_view> kStems[] = {
      {"er", "eins"},   {"ers", "eins"},   {"ach", "acht"},   {"elf", "elf"},
      {"zwei", "zwei"}, {"drit", "drei"},  {"vier", "vier"},  {"sieb", "sieben"},
      {"neun", "neun"}, {"zehn", "zehn"},  {"fünf", "fünf"},  {"sechs", "sechs"},
      {"zwölf", "zwölf"}};
  if (word.size() < 2) return std::nullopt;
  std::string_view stem;
  bool cut = false;
  auto try_group = [&](auto& group) {
    for (std::string_view ending : group) {
      if (!cut && word.ends_with(ending)) {
        stem = de::drop_suffix(word, ending);
        cut = true;
      }
    }
  };
  try_group(kEndings4);
  if (!cut) try_group(kEndings3);
  if (!cut) try_group(kEndings2);
  if (!cut) return std::nullopt;
  for (const auto& [from, to] : kStems) {
    if (stem == from) return itn_de_cardinal_parse(to);
  }
  // The endings leave "sech" for sechste, sechsten, ... and "dritt" for dritte;
  // both are read as the ordinals they are.
  if (stem == "sech") return 6;
  if (stem == "dritt") return 3;
  return itn_de_cardinal_parse(stem);
}

namespace {

// Whether a month name may occur in the text: every month name begins with one
// of twelve three-byte heads, so a text without any of them holds none. One
// pass over the bytes instead of twelve searches per form.
bool may_hold_month(std::string_view t) {
  static const auto heads = [] {
    std::array<std::uint32_t, std::size(ITN_DE_MONTHS)> h{};
    for (std::size_t i = 0; i < h.size(); ++i) {
      std::string_view name = ITN_DE_MONTHS[i].name;
      h[i] = static_cast<std::uint32_t>(static_cast<unsigned char>(name[0])) << 16 |
             static_cast<std::uint32_t>(static_cast<unsigned char>(name[1])) << 8 |
             static_cast<unsigned char>(name[2]);
    }
    return h;
  }();
  // Set at the first two bytes of every head: most byte pairs end the test there.
  static const auto first_pairs = [] {
    auto f = std::make_unique<std::bitset<1 << 16>>();
    for (std::uint32_t head : heads) f->set(head >> 8);
    return f;
  }();
  for (std::size_t i = 0; i + 3 <= t.size(); ++i) {
    std::uint32_t pair = static_cast<std::uint32_t>(static_cast<unsigned char>(t[i])) << 8 |
                         static_cast<unsigned char>(t[i + 1]);
    if (!first_pairs->test(pair)) continue;
    std::uint32_t head = pair << 8 | static_cast<unsigned char>(t[i + 2]);
    for (std::uint32_t h : heads) {
      if (h == head) return true;
    }
  }
  return false;
}

// The year reader reads whole texts and their first words (or the compound
// split of a lone word, whose first part begins like the word) through the
// installed number parser; when that is this parser, a first word that cannot
// begin a number word leaves it without a year.
bool reads_years_with_german_parser() {
  static const bool german = installed_rules().itn_de.cardinal_parse == &itn_de_cardinal_parse &&
                             installed_rules().itn_de.number_words_split == &itn_de_split_compounds;
  return german;
}

std::optional<std::string> tag(std::string_view span, bool screen_fast) {
  de::LoweredSpan lowered(span);
  std::string_view t = lowered.text();
  // The three month forms each need a month name inside the text.
  if (!screen_fast || may_hold_month(t)) {
    if (auto date = day_month_year(t)) return date;
    if (auto date = day_month(t)) return date;
    if (auto date = month_year(t)) return date;
  }
  if (DecadeResult d = decade(t, lowered); d.matched) return d.text;
  if (screen_fast && reads_years_with_german_parser() && !de::first_word_may_start_number(t)) return std::nullopt;
  if (auto year = year_of(t)) return std::to_string(*year);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> itn_de_date_tag(std::string_view span) { return tag(span, true); }

std::optional<std::string> itn_de_date_tag_reference(std::string_view span) { return tag(span, false); }

}  // namespace txnorm
