#include "textnorm/src/tn/hi/Tables.h"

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

}  // namespace txnorm
