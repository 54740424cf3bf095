#include "textnorm/src/tn/en/Tables.h"

#include "textnorm/src/tn/shared/UnitRows.h"

namespace txnorm {

const WordMap<std::string>& TN_EN_WHITELIST() {
  static const WordMap<std::string> table = {
      {"Dr.", "doctor"},         {"Dr", "doctor"},        {"Mrs.", "misses"},
      {"Mrs", "misses"},         {"Mr.", "mister"},       {"Mr", "mister"},
      {"Ms.", "miss"},           {"Ms", "miss"},          {"St.", "saint"},
      {"St", "saint"},           {"Prof.", "professor"},  {"Jr.", "junior"},
      {"Sr.", "senior"},         {"Gen.", "general"},     {"Gov.", "governor"},
      {"Sgt.", "sergeant"},      {"Capt.", "captain"},    {"Lt.", "lieutenant"},
      {"Rev.", "reverend"},      {"e.g.", "for example"}, {"i.e.", "that is"},
      {"etc.", "et cetera"},     {"vs.", "versus"},       {"vs", "versus"},
      {"ft.", "feet"},           {"in.", "inches"},       {"oz.", "ounces"},
      {"lb.", "pounds"},         {"lbs.", "pounds"},      {"Ave.", "avenue"},
      {"Blvd.", "boulevard"},    {"Dept.", "department"}, {"Inc.", "incorporated"},
      {"Corp.", "corporation"},  {"Ltd.", "limited"},     {"Co.", "company"},
      {"No.", "number"},         {"approx.", "approximately"},
      {"tv", "TV"},              {"ssn", "SSN"},          {"401(k)", "four oh one k"},
  };
  return table;
}

const WordMap<UnitNames>& TN_EN_MEASURE_UNITS() {
  static const WordMap<UnitNames> table = unit_map({
      {{"mm"}, "millimeter", "millimeters"},
      {{"cm"}, "centimeter", "centimeters"},
      {{"m"}, "meter", "meters"},
      {{"km"}, "kilometer", "kilometers"},
      {{"in"}, "inch", "inches"},
      {{"ft"}, "foot", "feet"},
      {{"yd"}, "yard", "yards"},
      {{"mi"}, "mile", "miles"},
      {{"mg"}, "milligram", "milligrams"},
      {{"g"}, "gram", "grams"},
      {{"kg"}, "kilogram", "kilograms"},
      {{"lb", "lbs"}, "pound", "pounds"},
      {{"oz"}, "ounce", "ounces"},
      {{"t"}, "ton", "tons"},
      {{"ml"}, "milliliter", "milliliters"},
      {{"l", "L"}, "liter", "liters"},
      {{"gal"}, "gallon", "gallons"},
      {{"km/h", "kmh", "kph"}, "kilometer per hour", "kilometers per hour"},
      {{"mph"}, "mile per hour", "miles per hour"},
      {{"m/s"}, "meter per second", "meters per second"},
      {{"mbps"}, "megabit per second", "megabits per second"},
      {{"gbps"}, "gigabit per second", "gigabits per second"},
      {{"kbps"}, "kilobit per second", "kilobits per second"},
      {{"s", "sec"}, "second", "seconds"},
      {{"min"}, "minute", "minutes"},
      {{"h", "hr", "hrs"}, "hour", "hours"},
      {{"\xC2\xB0" "C", "C"}, "degree Celsius", "degrees Celsius"},
      {{"\xC2\xB0" "F", "F"}, "degree Fahrenheit", "degrees Fahrenheit"},
      {{"\xC2\xB0" "K"}, "kelvin", "kelvin"},
      {{"KB"}, "kilobyte", "kilobytes"},
      {{"MB"}, "megabyte", "megabytes"},
      {{"GB"}, "gigabyte", "gigabytes"},
      {{"TB"}, "terabyte", "terabytes"},
      {{"sq ft"}, "square foot", "square feet"},
      {{"sq m"}, "square meter", "square meters"},
      {{"sq km"}, "square kilometer", "square kilometers"},
      {{"mm\xC2\xB3"}, "cubic millimeter", "cubic millimeters"},
      {{"cm\xC2\xB3"}, "cubic centimeter", "cubic centimeters"},
      {{"m\xC2\xB3"}, "cubic meter", "cubic meters"},
      {{"km\xC2\xB3"}, "cubic kilometer", "cubic kilometers"},
      {{"Hz"}, "hertz", "hertz"},
      {{"kHz"}, "kilohertz", "kilohertz"},
      {{"MHz"}, "megahertz", "megahertz"},
      {{"GHz"}, "gigahertz", "gigahertz"},
      {{"psi"}, "p s i", "p s i"},
      {{"atm"}, "atmosphere", "atmospheres"},
      {{"%"}, "percent", "percent"},
  });
  return table;
}

}  // namespace txnorm
