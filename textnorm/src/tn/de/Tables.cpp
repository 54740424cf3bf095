#include "textnorm/src/tn/de/Tables.h"

namespace txnorm {

const WordMap<std::string>& TN_DE_WHITELIST() {
  static const WordMap<std::string> table = {
      {"Dr.", "doktor"},
      {"Dr", "doktor"},
      {"Hr.", "herr"},
      {"Hr", "herr"},
      {"Fr.", "frau"},
      {"Fr", "frau"},
      {"Prof.", "professor"},
      {"Prof", "professor"},
      {"St.", "sankt"},
      {"St", "sankt"},
      {"Jr.", "junior"},
      {"Sr.", "senior"},
      {"z.B.", "zum beispiel"},
      {"d.h.", "das heisst"},
      {"usw.", "und so weiter"},
      {"etc.", "et cetera"},
      {"bzw.", "beziehungsweise"},
      {"evtl.", "eventuell"},
      {"ca.", "circa"},
      {"Nr.", "nummer"},
      {"Str.", "strasse"},
      {"GmbH", "gesellschaft mit beschraenkter haftung"},
      {"AG", "aktiengesellschaft"},
      {"Abt.", "abteilung"},
      {"Tel.", "telefon"},
  };
  return table;
}

}  // namespace txnorm
