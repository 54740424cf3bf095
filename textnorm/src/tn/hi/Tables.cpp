#include "textnorm/src/tn/hi/Tables.h"

#include "textnorm/src/tn/shared/UnitRows.h"

namespace txnorm {

const WordMap<std::string>& TN_HI_WHITELIST() {
  static const WordMap<std::string> table = {
      {"Dr.", "daaktor"},
      {"Dr", "daaktor"},
      {"Mr.", "shri"},
      {"Mr", "shri"},
      {"Mrs.", "shreemati"},
      {"Mrs", "shreemati"},
      {"Ms.", "sushri"},
      {"Ms", "sushri"},
      {"Shri", "shri"},
      {"Smt.", "shreemati"},
      {"Prof.", "pradhyaapak"},
      {"St.", "sant"},
      {"Jr.", "kanishth"},
      {"Sr.", "varishth"},
      {"etc.", "ityaadi"},
      {"vs.", "banam"},
      {"vs", "banam"},
      {"No.", "sankhya"},
      {"Km", "kilometre"},
      {"Rs.", "rupaye"},
      {"Rs", "rupaye"},
  };
  return table;
}

const WordMap<UnitNames>& TN_HI_UNIT_WORDS() {
  static const WordMap<UnitNames> table = unit_map({
      {{"mm"}, "millimetre", "millimetre"},
      {{"cm"}, "centimetre", "centimetre"},
      {{"m"}, "metre", "metre"},
      {{"km"}, "kilometre", "kilometre"},
      {{"in"}, "inch", "inch"},
      {{"ft"}, "feet", "feet"},
      {{"mi"}, "mile", "mile"},
      {{"mg"}, "milligram", "milligram"},
      {{"g"}, "gram", "gram"},
      {{"kg"}, "kilogram", "kilogram"},
      {{"lb"}, "pound", "pound"},
      {{"oz"}, "aunce", "aunce"},
      {{"t"}, "tan", "tan"},
      {{"ml"}, "millilitre", "millilitre"},
      {{"l", "L"}, "litre", "litre"},
      {{"km/h"}, "kilometre prati ghanta", "kilometre prati ghanta"},
      {{"mph"}, "mile prati ghanta", "mile prati ghanta"},
      {{"m/s"}, "metre prati second", "metre prati second"},
      {{"s", "sec"}, "second", "second"},
      {{"min"}, "minat", "minat"},
      {{"h", "hr"}, "ghanta", "ghante"},
      {{"\xC2\xB0" "C"}, "digri selsiyas", "digri selsiyas"},
      {{"\xC2\xB0" "F"}, "digri farenheit", "digri farenheit"},
      {{"KB"}, "kilobyte", "kilobyte"},
      {{"MB"}, "megabyte", "megabyte"},
      {{"GB"}, "gigabyte", "gigabyte"},
      {{"TB"}, "terabyte", "terabyte"},
      {{"%"}, "pratishat", "pratishat"},
      {{"Hz"}, "hertz", "hertz"},
      {{"kHz"}, "kilohertz", "kilohertz"},
      {{"MHz"}, "megahertz", "megahertz"},
      {{"GHz"}, "gigahertz", "gigahertz"},
  });
  return table;
}

}  // namespace txnorm
