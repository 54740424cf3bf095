#include "textnorm/src/tn/fr/Tables.h"

#include "textnorm/src/tn/shared/UnitRows.h"

namespace txnorm {

const WordMap<std::string>& TN_FR_WHITELIST() {
  static const WordMap<std::string> table = {
      {"M.", "monsieur"},
      {"M", "monsieur"},
      {"Mme", "madame"},
      {"Mme.", "madame"},
      {"Mlle", "mademoiselle"},
      {"Mlle.", "mademoiselle"},
      {"Dr", "docteur"},
      {"Dr.", "docteur"},
      {"Prof.", "professeur"},
      {"St", "saint"},
      {"St.", "saint"},
      {"Jr.", "junior"},
      {"Sr.", "senior"},
      {"c.-\xC3\xA0-d.", "c'est-a-dire"},
      {"c-\xC3\xA0-d", "c'est-a-dire"},
      {"etc.", "et cetera"},
      {"p.ex.", "par exemple"},
      {"Av.", "avenue"},
      {"Bd.", "boulevard"},
      {"Cie", "compagnie"},
      {"Ste", "societe"},
      {"No", "numero"},
      {"no", "numero"},
  };
  return table;
}

const WordMap<UnitNames>& TN_FR_MEASURE_UNITS() {
  static const WordMap<UnitNames> table = unit_map({
      {{"mm"}, "millimetre", "millimetres"},
      {{"cm"}, "centimetre", "centimetres"},
      {{"m"}, "metre", "metres"},
      {{"km"}, "kilometre", "kilometres"},
      {{"in"}, "pouce", "pouces"},
      {{"ft"}, "pied", "pieds"},
      {{"mi"}, "mile", "miles"},
      {{"mg"}, "milligramme", "milligrammes"},
      {{"g"}, "gramme", "grammes"},
      {{"kg"}, "kilogramme", "kilogrammes"},
      {{"lb"}, "livre", "livres"},
      {{"oz"}, "once", "onces"},
      {{"t"}, "tonne", "tonnes"},
      {{"ml"}, "millilitre", "millilitres"},
      {{"l", "L"}, "litre", "litres"},
      {{"km/h"}, "kilometre par heure", "kilometres par heure"},
      {{"mph"}, "mile par heure", "miles par heure"},
      {{"m/s"}, "metre par seconde", "metres par seconde"},
      {{"s", "sec"}, "seconde", "secondes"},
      {{"min"}, "minute", "minutes"},
      {{"h", "hr"}, "heure", "heures"},
      {{"\xC2\xB0" "C"}, "degre celsius", "degres celsius"},
      {{"\xC2\xB0" "F"}, "degre fahrenheit", "degres fahrenheit"},
      {{"KB"}, "kilooctet", "kilooctets"},
      {{"MB"}, "megaoctet", "megaoctets"},
      {{"GB"}, "gigaoctet", "gigaoctets"},
      {{"TB"}, "teraoctet", "teraoctets"},
      {{"%"}, "pour cent", "pour cent"},
      {{"Hz"}, "hertz", "hertz"},
      {{"kHz"}, "kilohertz", "kilohertz"},
      {{"MHz"}, "megahertz", "megahertz"},
      {{"GHz"}, "gigahertz", "gigahertz"},
  });
  return table;
}

}  // namespace txnorm
