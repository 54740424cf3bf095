#include "textnorm/src/lib/WordTables.h"

namespace txnorm {

const std::unordered_map<std::string, UnitNames>& tn_de_unit_words() {
  static const std::unordered_map<std::string, UnitNames> table = {
      {"mm", {"millimeter", "millimeter"}},
      {"cm", {"zentimeter", "zentimeter"}},
      {"m", {"meter", "meter"}},
      {"km", {"kilometer", "kilometer"}},
      {"in", {"zoll", "zoll"}},
      {"ft", {"fuss", "fuss"}},
      {"mi", {"meile", "meilen"}},
      {"mg", {"milligramm", "milligramm"}},
      {"g", {"gramm", "gramm"}},
      {"kg", {"kilogramm", "kilogramm"}},
      {"lb", {"pfund", "pfund"}},
      {"oz", {"unze", "unzen"}},
      {"t", {"tonne", "tonnen"}},
      {"ml", {"milliliter", "milliliter"}},
      {"l", {"liter", "liter"}},
      {"L", {"liter", "liter"}},
      {"km/h", {"kilometer pro stunde", "kilometer pro stunde"}},
      {"mph", {"meile pro stunde", "meilen pro stunde"}},
      {"m/s", {"meter pro sekunde", "meter pro sekunde"}},
      {"s", {"sekunde", "sekunden"}},
      {"sec", {"sekunde", "sekunden"}},
      {"min", {"minute", "minuten"}},
      {"h", {"stunde", "stunden"}},
      {"hr", {"stunde", "stunden"}},
      {"\xC2\xB0" "C", {"grad celsius", "grad celsius"}},
      {"\xC2\xB0" "F", {"grad fahrenheit", "grad fahrenheit"}},
      {"KB", {"kilobyte", "kilobyte"}},
      {"MB", {"megabyte", "megabyte"}},
      {"GB", {"gigabyte", "gigabyte"}},
      {"TB", {"terabyte", "terabyte"}},
      {"%", {"prozent", "prozent"}},
      {"Hz", {"hertz", "hertz"}},
      {"kHz", {"kilohertz", "kilohertz"}},
      {"MHz", {"megahertz", "megahertz"}},
      {"GHz", {"gigahertz", "gigahertz"}},
  };
  return table;
}

const std::unordered_map<std::string, std::string>& tn_ja_unit_words() {
  static const std::unordered_map<std::string, std::string> table = {
      {"mm", "mirimeetoru"},       {"cm", "senchimeetoru"},    {"m", "meetoru"},
      {"km", "kiromeetoru"},       {"in", "inchi"},            {"ft", "fiito"},
      {"mi", "mairu"},             {"mg", "miriguramu"},       {"g", "guramu"},
      {"kg", "kiroguramu"},        {"lb", "pondo"},            {"oz", "onsu"},
      {"t", "ton"},                {"ml", "miririttoru"},      {"l", "rittoru"},
      {"L", "rittoru"},            {"km/h", "kiromeetoru mai ji"},
      {"mph", "mairu mai ji"},     {"m/s", "meetoru mai byou"},
      {"s", "byou"},               {"sec", "byou"},            {"min", "fun"},
      {"h", "jikan"},              {"hr", "jikan"},            {"\xC2\xB0" "C", "do"},
      {"\xC2\xB0" "F", "do"},      {"KB", "kirobaito"},        {"MB", "megabaito"},
      {"GB", "gigabaito"},         {"TB", "terabaito"},        {"%", "paasento"},
      {"Hz", "herutsu"},           {"kHz", "kiroherutsu"},     {"MHz", "megaherutsu"},
      {"GHz", "gigaherutsu"},
  };
  return table;
}

const std::vector<std::string>& itn_de_digit_words() {
  static const std::vector<std::string> words = {"null", "eins",  "ein",    "eine", "einer",
                                                 "zwei", "drei",  "vier",   "f\xC3\xBCnf", "sechs",
                                                 "sieben", "acht", "neun"};
  return words;
}

const std::vector<std::string>& itn_es_digit_words() {
  static const std::vector<std::string> words = {"cero", "uno",   "una",  "dos",  "tres", "cuatro",
                                                 "cinco", "seis", "siete", "ocho", "nueve"};
  return words;
}

const std::vector<std::pair<std::string, std::string>>& itn_es_punctuation_words() {
  static const std::vector<std::pair<std::string, std::string>> words = {
      {"signo de interrogaci\xC3\xB3n", "?"},
      {"signo de exclamaci\xC3\xB3n", "!"},
      {"dos puntos", ":"},
      {"punto y coma", ";"},
      {"punto", "."},
      {"coma", ","},
      {"gui\xC3\xB3n", "-"},
  };
  return words;
}

}  // namespace txnorm
