#include "textnorm/src/itn/de/Electronic.h"

#include <gtest/gtest.h>

#include <vector>

#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(GermanElectronicTag, Addresses) {
  test::expect_cases(itn_de_electronic_tag, std::vector<Case>{
      {"abc punkt def at ghi", "abc.def@ghi"},
      {"Abc Eins Zwei Drei At Def", "abc123@def"},
      {"a b c punkt def", "abc.def"},
      {"abc punkt def", "abc.def"},
      {"server doppelpunkt acht null acht null slash hilfe fragezeichen a gleichheitszeichen eins",
       "server:8080/hilfe?a=1"},
      {"abc unterstrich def at ghi", "abc_def@ghi"},
      {"abc bindestrich def at ghi", "abc-def@ghi"},
      {"a tilde b at c", "a~b@c"},
      {"w w w punkt beispiel punkt de", "www.beispiel.de"},
  });
}

TEST(GermanElectronicTag, Rejections) {
  test::expect_cases(itn_de_electronic_tag, std::vector<Case>{
      {"abc doppelpunkt", kNone},
      {"punkt abc", kNone},
      {"abc at", kNone},
      {"drei plus vier", kNone},
      // A sentence around a spoken full stop is not glued into one word.
      {"wie geht es dir punkt mir geht es gut", kNone},
      {"ich bin at home", kNone},
  });
}

}  // namespace
}  // namespace txnorm
