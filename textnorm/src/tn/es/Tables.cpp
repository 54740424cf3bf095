#include "textnorm/src/tn/es/Tables.h"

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

}  // namespace txnorm
