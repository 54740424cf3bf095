#include <gtest/gtest.h>

#include <vector>

#include "textnorm/src/itn/de/Telephone.h"
#include "textnorm/src/itn/de/Whitelist.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(GermanWhitelistTag, WholeSpanAndWordPositions) {
  test::expect_cases(itn_de_whitelist_tag, std::vector<Case>{
      {"zum beispiel", "z.B."},
      {"Zum Beispiel", "z.B."},
      {"das heisst", "d.h."},
      {"das heißt", "d.h."},
      {"und so weiter", "usw."},
      {"beziehungsweise", "bzw."},
      {"doktor müller", "Dr. müller"},
      {"Doktor Müller", "Dr. Müller"},
      {"er ist professor hier", "er ist Prof. hier"},
      {"frau doktor", "frau Dr."},
      {"misses", "Mrs."},
      {"miss", "Ms."},
      {"nummer eins", "Nr. eins"},
      {"  Mister  Smith", "Mr. Smith"},
  });
}

TEST(GermanWhitelistTag, KeysOnlyAsWholeWords) {
  test::expect_cases(itn_de_whitelist_tag, std::vector<Case>{
      {"doktorarbeit", kNone},
      {"die doktorarbeit", kNone},
      {"missverständnis", kNone},
      {"guten tag", kNone},
      {"", kNone},
  });
}

TEST(GermanWhitelistTag, RestKeepsItsSpellingWhenLowerCasingChangesLengths) {
  // "İ" (U+0130) lower-cases to two characters: the positions of the key are
  // carried over by the blanks around it, so no character is cut.
  test::expect_cases(itn_de_whitelist_tag, std::vector<Case>{
      {"İİ doktor Ärger", "İİ Dr. Ärger"},
      {"İSTANBUL doktor", "İSTANBUL Dr."},
      {"doktor İSTANBUL", "Dr. İSTANBUL"},
  });
}

TEST(GermanTelephoneTag, GroupsDigits) {
  test::expect_cases(itn_de_telephone_tag, std::vector<Case>{
      {"eins zwei drei vier fünf sechs sieben", "123-4567"},
      {"eins zwei drei vier fünf sechs sieben acht", "1234-5678"},
      {"eins zwei drei vier fünf sechs sieben acht neun", "1234-56789"},
      {"null drei null eins zwei drei vier fünf sechs sieben", "(0301) 234-567"},
      {"eins zwei drei vier fünf sechs sieben acht neun null eins", "(1234) 567-8901"},
      {"eins zwei drei vier fünf sechs sieben acht neun null eins zwei", "(1234) 5678-9012"},
      {"eins zwei drei vier fünf sechs sieben acht neun null eins zwei drei", "(1234) 5678-90123"},
      {"Null Eins Zwei Drei Vier Fünf Sechs", "012-3456"},
      {"ein eine eins zwei drei vier fünf", "111-2345"},
  });
}

TEST(GermanTelephoneTag, Rejections) {
  test::expect_cases(itn_de_telephone_tag, std::vector<Case>{
      {"eins zwei drei vier fünf sechs", kNone},
      {"eins zwei drei zehn fünf sechs sieben", kNone},
      {"eins zwei drei einer fünf sechs sieben", kNone},
      {"eins zwei drei 4 fünf sechs sieben", kNone},
      {"zwo zwei drei vier fünf sechs sieben", kNone},
  });
}

}  // namespace
}  // namespace txnorm
