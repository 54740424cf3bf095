#include "textnorm/src/tn/es/Tables.h"

#include "textnorm/src/tn/shared/UnitRows.h"

namespace txnorm {

const WordMap<std::string>& TN_ES_WHITELIST() {
  static const WordMap<std::string> table = {
      {"Dr.", "doctor"},
      {"Dr", "doctor"},
      {"Dra.", "doctora"},
      {"Dra", "doctora"},
      {"Sr.", "senor"},
      {"Sr", "senor"},
      {"Sra.", "senora"},
      {"Sra", "senora"},
      {"Srta.", "senorita"},
      {"Srta", "senorita"},
      {"Prof.", "profesor"},
      {"Prof", "profesor"},
      {"Profa.", "profesora"},
      {"Profa", "profesora"},
      {"Ud.", "usted"},
      {"Ud", "usted"},
      {"Uds.", "ustedes"},
      {"Uds", "ustedes"},
      {"etc.", "etcetera"},
      {"p.ej.", "por ejemplo"},
      {"Av.", "avenida"},
      {"Av", "avenida"},
      {"Blvd.", "bulevar"},
      {"Blvd", "bulevar"},
      {"Col.", "colonia"},
      {"Col", "colonia"},
      {"Dept.", "departamento"},
      {"Dept", "departamento"},
      {"No.", "numero"},
      {"No", "numero"},
      {"Cia.", "compania"},
      {"Cia", "compania"},
      {"Ltda.", "limitada"},
      {"Ltda", "limitada"},
      {"S.A.", "sociedad anonima"},
      {"Gral.", "general"},
      {"Gral", "general"},
      {"Ing.", "ingeniero"},
      {"Ing", "ingeniero"},
      {"Lic.", "licenciado"},
      {"Lic", "licenciado"},
      {"Arq.", "arquitecto"},
      {"Arq", "arquitecto"},
  };
  return table;
}

const WordMap<UnitNames>& TN_ES_MEASURE_UNITS() {
  static const WordMap<UnitNames> table = unit_map({
      {{"mm"}, "milimetro", "milimetros"},
      {{"cm"}, "centimetro", "centimetros"},
      {{"m"}, "metro", "metros"},
      {{"km"}, "kilometro", "kilometros"},
      {{"in"}, "pulgada", "pulgadas"},
      {{"ft"}, "pie", "pies"},
      {{"mi"}, "milla", "millas"},
      {{"mg"}, "miligramo", "miligramos"},
      {{"g"}, "gramo", "gramos"},
      {{"kg"}, "kilogramo", "kilogramos"},
      {{"lb"}, "libra", "libras"},
      {{"oz"}, "onza", "onzas"},
      {{"t"}, "tonelada", "toneladas"},
      {{"ml"}, "mililitro", "mililitros"},
      {{"l", "L"}, "litro", "litros"},
      {{"km/h"}, "kilometro por hora", "kilometros por hora"},
      {{"mph"}, "milla por hora", "millas por hora"},
      {{"m/s"}, "metro por segundo", "metros por segundo"},
      {{"s", "sec"}, "segundo", "segundos"},
      {{"min"}, "minuto", "minutos"},
      {{"h", "hr"}, "hora", "horas"},
      {{"\xC2\xB0" "C"}, "grado celsius", "grados celsius"},
      {{"\xC2\xB0" "F"}, "grado fahrenheit", "grados fahrenheit"},
      {{"KB"}, "kilobyte", "kilobytes"},
      {{"MB"}, "megabyte", "megabytes"},
      {{"GB"}, "gigabyte", "gigabytes"},
      {{"TB"}, "terabyte", "terabytes"},
      {{"%"}, "por ciento", "por ciento"},
      {{"Hz"}, "hercio", "hercios"},
      {{"kHz"}, "kilohercio", "kilohercios"},
      {{"MHz"}, "megahercio", "megahercios"},
      {{"GHz"}, "gigahercio", "gigahercios"},
  });
  return table;
}

}  // namespace txnorm
