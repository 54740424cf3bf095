#include "textnorm/src/itn/es/Tables.h"

#include "textnorm/src/lib/WordTables.h"

namespace txnorm {

const es::WordMap<std::uint64_t>& ES_ITN_ONES() {
  static const es::WordMap<std::uint64_t> table = {
      {"cero", 0},         {"uno", 1},          {"un", 1},           {"una", 1},
      {"dos", 2},          {"tres", 3},         {"cuatro", 4},       {"cinco", 5},
      {"seis", 6},         {"siete", 7},        {"ocho", 8},         {"nueve", 9},
      {"diez", 10},        {"once", 11},        {"doce", 12},        {"trece", 13},
      {"catorce", 14},     {"quince", 15},      {"dieciséis", 16},   {"diecisiete", 17},
      {"dieciocho", 18},   {"diecinueve", 19},  {"veinte", 20},      {"veintiún", 21},
      {"veintiuno", 21},   {"veintiuna", 21},   {"veintidós", 22},   {"veintitrés", 23},
      {"veinticuatro", 24}, {"veinticinco", 25}, {"veintiséis", 26}, {"veintisiete", 27},
      {"veintiocho", 28},  {"veintinueve", 29},
  };
  return table;
}

const es::WordMap<std::uint64_t>& ES_ITN_TENS() {
  static const es::WordMap<std::uint64_t> table = {
      {"treinta", 30}, {"cuarenta", 40}, {"cincuenta", 50}, {"sesenta", 60},
      {"setenta", 70}, {"ochenta", 80},  {"noventa", 90},
  };
  return table;
}

const es::WordMap<std::uint64_t>& ES_ITN_HUNDREDS() {
  static const es::WordMap<std::uint64_t> table = {
      {"cien", 100},          {"ciento", 100},        {"doscientos", 200},   {"doscientas", 200},
      {"trescientos", 300},   {"trescientas", 300},   {"cuatrocientos", 400}, {"cuatrocientas", 400},
      {"quinientos", 500},    {"quinientas", 500},    {"seiscientos", 600},  {"seiscientas", 600},
      {"setecientos", 700},   {"setecientas", 700},   {"ochocientos", 800},  {"ochocientas", 800},
      {"novecientos", 900},   {"novecientas", 900},
  };
  return table;
}

const es::WordMap<unsigned __int128>& ES_ITN_SCALES() {
  static const es::WordMap<unsigned __int128> table = [] {
    constexpr unsigned __int128 kMillion = 1000000;
    es::WordMap<unsigned __int128> t;
    t.emplace("mil", 1000);
    t.emplace("millón", kMillion);
    t.emplace("millones", kMillion);
    t.emplace("millardo", kMillion * 1000);
    t.emplace("millardos", kMillion * 1000);
    t.emplace("billón", kMillion * kMillion);
    t.emplace("billones", kMillion * kMillion);
    t.emplace("trillón", kMillion * kMillion * kMillion);
    t.emplace("trillones", kMillion * kMillion * kMillion);
    t.emplace("cuatrillón", kMillion * kMillion * kMillion * kMillion);
    t.emplace("cuatrillones", kMillion * kMillion * kMillion * kMillion);
    return t;
  }();
  return table;
}

const std::vector<std::string>& ES_ITN_DIGIT_WORDS() { return itn_es_digit_words(); }

const es::SpokenWrittenPairs& ES_ITN_WHITELIST() {
  static const es::SpokenWrittenPairs table = {
      {"estados unidos", "EE. UU."},
      {"por ejemplo", "p.ej."},
      {"etcétera", "etc."},
      {"doctora", "Dra."},
      {"doctor", "Dr."},
      {"señorita", "Srta."},
      {"señora", "Sra."},
      {"señor", "Sr."},
      {"ustedes", "Uds."},
      {"usted", "Ud."},
  };
  return table;
}

const es::SpokenWrittenPairs& ES_ITN_PUNCTUATION() { return itn_es_punctuation_words(); }

}  // namespace txnorm
