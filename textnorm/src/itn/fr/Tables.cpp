#include "textnorm/src/itn/fr/Tables.h"

namespace txnorm {

const std::unordered_map<std::string_view, unsigned __int128>& FR_ITN_SCALE_WORDS() {
  static const std::unordered_map<std::string_view, unsigned __int128> table = [] {
    constexpr unsigned __int128 kThousand = 1000;
    constexpr unsigned __int128 kMillion = kThousand * 1000;
    constexpr unsigned __int128 kMilliard = kMillion * 1000;
    constexpr unsigned __int128 kBillion = kMilliard * 1000;
    constexpr unsigned __int128 kBilliard = kBillion * 1000;
    constexpr unsigned __int128 kTrillion = kBilliard * 1000;
    return std::unordered_map<std::string_view, unsigned __int128>{
        {"cent", 100},           {"cents", 100},         {"mille", kThousand},
        {"million", kMillion},   {"millions", kMillion}, {"milliard", kMilliard},
        {"milliards", kMilliard}, {"billion", kBillion}, {"billions", kBillion},
        {"billiard", kBilliard}, {"billiards", kBilliard}, {"trillion", kTrillion},
        {"trillions", kTrillion},
    };
  }();
  return table;
}

const std::unordered_map<std::string_view, std::uint64_t>& FR_ITN_UNIT_WORDS() {
  static const std::unordered_map<std::string_view, std::uint64_t> table{
      {"zero", 0},     {"un", 1},        {"une", 1},      {"deux", 2},   {"trois", 3},    {"quatre", 4},
      {"cinq", 5},     {"six", 6},       {"sept", 7},     {"huit", 8},   {"neuf", 9},     {"dix", 10},
      {"onze", 11},    {"douze", 12},    {"treize", 13},  {"quatorze", 14}, {"quinze", 15}, {"seize", 16},
  };
  return table;
}

const std::unordered_map<std::string_view, std::uint64_t>& FR_ITN_TENS_WORDS() {
  static const std::unordered_map<std::string_view, std::uint64_t> table{
      {"trente", 30},   {"quarante", 40}, {"cinquante", 50}, {"soixante", 60},
      {"septante", 70}, {"huitante", 80}, {"octante", 80},   {"nonante", 90},
  };
  return table;
}

const std::vector<SpokenMark>& FR_ITN_PUNCTUATION() {
  static const std::vector<SpokenMark> table{
      {"point d'interrogation", "?"},
      {"point dinterrogation", "?"},
      {"point d'exclamation", "!"},
      {"point dexclamation", "!"},
      {"guillemet ouvrant", "\u00AB"},
      {"guillemet fermant", "\u00BB"},
      {"parenth\u00E8se ouvrante", "("},
      {"parenth\u00E8se fermante", ")"},
      {"crochet ouvrant", "["},
      {"crochet fermant", "]"},
      {"accolade ouvrante", "{"},
      {"accolade fermante", "}"},
      {"deux points", ":"},
      {"point virgule", ";"},
      {"trait d'union", "-"},
      {"barre oblique", "/"},
      {"point", "."},
      {"virgule", ","},
      {"tiret", "-"},
      {"arobase", "@"},
      {"di\u00E8se", "#"},
      {"pourcent", "%"},
      {"plus", "+"},
      {"\u00E9gal", "="},
      {"ast\u00E9risque", "*"},
      {"slash", "/"},
  };
  return table;
}

const std::vector<SpokenMark>& FR_ORDINAL_STEMS() {
  static const std::vector<SpokenMark> table{
      {"quatr", "quatre"},     {"cinqu", "cinq"},         {"neuv", "neuf"},
      {"dix", "dix"},          {"onz", "onze"},           {"douz", "douze"},
      {"treiz", "treize"},     {"quatorz", "quatorze"},   {"quinz", "quinze"},
      {"seiz", "seize"},       {"vingt", "vingt"},        {"trent", "trente"},
      {"quarant", "quarante"}, {"cinquant", "cinquante"}, {"soixant", "soixante"},
      {"sept", "sept"},        {"huit", "huit"},          {"cent", "cent"},
      {"mill", "mille"},       {"million", "million"},    {"milliard", "milliard"},
  };
  return table;
}

}  // namespace txnorm
