#include "textnorm/src/tn/en/Address.h"

#include "textnorm/src/lib/RuleHelpers.h"
#include "textnorm/src/lib/Text.h"
#include "textnorm/src/lib/WordTables.h"
#include "textnorm/src/tn/en/Date.h"
#include "textnorm/src/tn/en/Mod.h"
#include "textnorm/src/tn/shared/TnTextHelpers.h"

namespace txnorm {
namespace {

const WordMap<std::string>& EN_STREET_SUFFIXES() {
  static const WordMap<std::string> table = {
      {"st", "Street"},   {"ave", "Avenue"},  {"blvd", "Boulevard"}, {"rd", "Road"},
      {"dr", "Drive"},    {"ln", "Lane"},     {"ct", "Court"},       {"pl", "Place"},
      {"ter", "Terrace"}, {"cir", "Circle"},  {"way", "Way"},        {"pkwy", "Parkway"},
      {"hwy", "Highway"}, {"expy", "Expressway"}, {"sq", "Square"},  {"trl", "Trail"}};
  return table;
}

const WordMap<std::string>& EN_STREET_DIRECTIONS() {
  static const WordMap<std::string> table = {{"N", "North"},     {"S", "South"},     {"E", "East"},
                                             {"W", "West"},      {"NE", "Northeast"}, {"NW", "Northwest"},
                                             {"SE", "Southeast"}, {"SW", "Southwest"}};
  return table;
}

const WordMap<std::string>& EN_US_STATES() {
  static const WordMap<std::string> table = {
      {"AL", "Alabama"},        {"AK", "Alaska"},        {"AZ", "Arizona"},       {"AR", "Arkansas"},
      {"CA", "California"},     {"CO", "Colorado"},      {"CT", "Connecticut"},   {"DE", "Delaware"},
      {"FL", "Florida"},        {"GA", "Georgia"},       {"HI", "Hawaii"},        {"ID", "Idaho"},
      {"IL", "Illinois"},       {"IN", "Indiana"},       {"IA", "Iowa"},          {"KS", "Kansas"},
      {"KY", "Kentucky"},       {"LA", "Louisiana"},     {"ME", "Maine"},         {"MD", "Maryland"},
      {"MA", "Massachusetts"},  {"MI", "Michigan"},      {"MN", "Minnesota"},     {"MS", "Mississippi"},
      {"MO", "Missouri"},       {"MT", "Montana"},       {"NE", "Nebraska"},      {"NV", "Nevada"},
      {"NH", "New Hampshire"},  {"NJ", "New Jersey"},    {"NM", "New Mexico"},    {"NY", "New York"},
      {"NC", "North Carolina"}, {"ND", "North Dakota"},  {"OH", "Ohio"},          {"OK", "Oklahoma"},
      {"OR", "Oregon"},         {"PA", "Pennsylvania"},  {"RI", "Rhode Island"},  {"SC", "South Carolina"},
      {"SD", "South Dakota"},   {"TN", "Tennessee"},     {"TX", "Texas"},         {"UT", "Utah"},
      {"VT", "Vermont"},        {"VA", "Virginia"},      {"WA", "Washington"},    {"WV", "West Virginia"},
      {"WI", "Wisconsin"},      {"WY", "Wyoming"}};
  return table;
}


std::string_view find_in(const WordMap<std::string>& table, std::string_view key) {
  auto it = table.find(key);
  return it == table.end() ? std::string_view() : std::string_view(it->second);
}

}  // namespace

std::vector<std::string> tn_en_address_words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (true) {
    std::size_t space = text.find(' ', start);
    std::string_view word = text.substr(start, space == std::string_view::npos ? space : space - start);
    words.emplace_back(word == "oh" ? std::string_view("zero") : word);
    if (space == std::string_view::npos) return words;
    start = space + 1;
  }
}

std::optional<std::string> tn_en_address_expand(std::string_view span) {
  std::string_view text = trim_span(span);
  if (!text.empty() && !is_ascii_digit(text.back()) && !is_ascii_letter(text.back())) return std::nullopt;
  // The house number first: a run of digits ended by white space or a comma.
  std::size_t house_end = 0;
  while (house_end < text.size() && is_ascii_digit(text[house_end])) ++house_end;
  if (house_end == 0 || house_end == text.size()) return std::nullopt;
  std::size_t after = house_end;
  if (text[house_end] != ',' && !is_white_space(next_code_point(text, after))) return std::nullopt;
  std::string spaced = replace_all(text, ",", " , ");
  std::vector<std::string_view> tokens = split_white_space(spaced);
  if (tokens.size() < 2) return std::nullopt;

  std::vector<std::string> out;
  if (!en_all_digits(tokens[0])) return std::nullopt;
  auto house = parse_u32(tokens[0]);
  if (!house) return std::nullopt;
  std::string number;
  for (const std::string& word : tn_en_address_words(en_year_words(*house))) {
    if (!number.empty()) number.push_back(' ');
    number += word;
  }
  out.push_back(std::move(number));

  std::size_t i = 1;
  if (std::string_view direction = find_in(EN_STREET_DIRECTIONS(), tokens[1]); !direction.empty()) {
    out.emplace_back(direction);
    i = 2;
  }
  bool suffix_found = false;
  for (; i < tokens.size(); ++i) {
    std::string_view token = tokens[i];
    if (token == ",") return std::nullopt;
    if (std::string_view suffix = find_in(EN_STREET_SUFFIXES(), ascii_lower(token)); !suffix.empty()) {
      out.emplace_back(suffix);
      suffix_found = true;
      ++i;
      break;
    }
    if (auto ordinal = tn_en_ordinal_expand(token)) {
      out.push_back(std::move(*ordinal));
    } else {
      out.emplace_back(token);
    }
  }
  if (!suffix_found) return std::nullopt;
  if (i < tokens.size()) {
    if (tokens[i] != ",") return std::nullopt;
    for (; i < tokens.size(); ++i) {
      std::string_view token = tokens[i];
      if (std::string_view state = find_in(EN_US_STATES(), token); !state.empty()) {
        out.emplace_back(state);
      } else if (token.size() == 5 && en_all_digits(token)) {
        out.push_back(en_digits_spoken(token));
      } else {
        out.emplace_back(token);
      }
    }
  }
  std::string joined;
  for (const std::string& item : out) {
    if (!joined.empty() && item != ",") joined.push_back(' ');
    joined += item;
  }
  return joined;
}

}  // namespace txnorm
