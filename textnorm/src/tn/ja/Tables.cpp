#include "textnorm/src/tn/ja/Tables.h"

namespace txnorm {

const WordMap<std::string>& TN_JA_WHITELIST() {
  static const WordMap<std::string> table = {
      {"Dr.", "dokutaa"},
      {"Dr", "dokutaa"},
      {"Mr.", "misutaa"},
      {"Mr", "misutaa"},
      {"Mrs.", "misizu"},
      {"Mrs", "misizu"},
      {"Ms.", "mizu"},
      {"Ms", "mizu"},
      {"Prof.", "kyouju"},
      {"St.", "seinto"},
      {"Jr.", "junia"},
      {"Sr.", "shinia"},
      {"etc.", "nado"},
      {"vs.", "tai"},
      {"vs", "tai"},
      {"No.", "bangou"},
      {"Inc.", "kabushiki gaisha"},
      {"Ltd.", "yuugen gaisha"},
      {"Co.", "gaisha"},
  };
  return table;
}

}  // namespace txnorm
