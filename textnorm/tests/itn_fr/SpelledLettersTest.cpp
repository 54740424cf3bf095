#include "textnorm/src/itn/fr/SpelledLetters.h"

#include <gtest/gtest.h>

#include <vector>

#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(FrenchSpelledLetters, RunsLetterNamesTogether) {
  test::expect_cases(itn_fr_electronic_tag, std::vector<Case>{
      {"a bé cé", "ABC"},
      {"Effe Erre", "FR"},
      {"zède ixe", "ZX"},
      {"ku u", "QU"},
      {"hache té té pé", "HTTP"},
      {"a  bé", "AB"},
      {"a", kNone},
      {"bé", kNone},
      {"a bé deux", kNone},
      {"a be", kNone},
      {"qu u", kNone},
      {"", kNone},
  });
}

TEST(FrenchSpelledLetters, TwoWordNamesOfWAndY) {
  test::expect_cases(itn_fr_electronic_tag, std::vector<Case>{
      {"double vé i grec", "WY"},
      {"i grec a", "YA"},
      {"vé double vé", "VW"},
      {"i i", "II"},
      // One letter spelled with two words is still one letter.
      {"double vé", kNone},
      {"i grec", kNone},
      {"a grec", kNone},
      {"a double", kNone},
      {"double a", kNone},
  });
}

}  // namespace
}  // namespace txnorm
