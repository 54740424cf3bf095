#include "textnorm/src/itn/de/Ordinal.h"

#include <gtest/gtest.h>

#include <vector>

#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(GermanOrdinalTag, TenAndAbove) {
  test::expect_cases(itn_de_ordinal_tag, std::vector<Case>{
      {"zehnte", "10."},
      {"elfte", "11."},
      {"zwölfter", "12."},
      {"dreizehnte", "13."},
      {"neunzehnte", "19."},
      {"zwanzigste", "20."},
      {"zwanzigstes", "20."},
      {"einundzwanzigster", "21."},
      {"einhundertste", "100."},
      {"der zwanzigste", "der 20."},
      {"Der Zwanzigste", "Der 20."},  // the article as spoken
      {"beim hundertdritten", kNone},
  });
}

TEST(GermanOrdinalTag, KeptWordsAndRejections) {
  test::expect_cases(itn_de_ordinal_tag, std::vector<Case>{
      {"erste", "erste"},
      {"Dritter", "dritter"},
      {"neuntes", "neuntes"},
      {"ersten", kNone},
      {"im dreißigsten", kNone},
      {"am zwanzigsten", kNone},
      {"zum zwölften", kNone},
      {"der dritte", kNone},
      {"hundertste", kNone},
      {"zweiundzwanzig", kNone},
      {"die rote", kNone},
  });
}

}  // namespace
}  // namespace txnorm
