#include <gtest/gtest.h>

#include "textnorm/src/tn/es/Electronic.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(SpanishElectronicRule, MailAndWebAddresses) {
  test::expect_cases(tn_es_electronic_expand, std::vector<Case>{
      {"a@b", "a arroba b"},
      {"@b", kNone},
      {"a@", kNone},
      {"a@b@c", kNone},
      {"ana.g@correo", "a n a punto g arroba c o r r e o"},
      {"Ana_G-1@Correo", "a n a guion bajo g guion uno arroba c o r r e o"},
      {"ana@correo.", "a n a arroba c o r r e o punto "},
      {"http://", "h t t p dos puntos barra barra"},
      {"https://x.y", "h t t p s dos puntos barra barra x punto y"},
      {"HTTP://X.Y/Z", "h t t p dos puntos barra barra x punto y barra z"},
      {"www.x.y", "w w w punto x punto y"},
      {"www.\xC3\xB1" "and\xC3\xBA.y", "w w w punto a n d punto y"},
      {"ftp://x.y", kNone},
      {"x.y", kNone},
      {"", kNone},
  });
  EXPECT_EQ(tn_es_electronic_symbols("a~b:c?"), "a tilde b dos puntos c");
  EXPECT_TRUE(tn_es_spell_pieces({}).empty());
  EXPECT_EQ(tn_es_spell_pieces({"x", "", "="}), (std::vector<std::string>{"x", "", ""}));
}

TEST(SpanishTelephoneRule, DigitGroups) {
  test::expect_cases(tn_es_telephone_expand, std::vector<Case>{
      {"+34 912 345 678", "mas tres cuatro, nueve uno dos, tres cuatro cinco, seis siete ocho"},
      {"(91) 123-45-67", "nueve uno, uno dos tres, cuatro cinco, seis siete"},
      {"91 123+4567", "nueve uno, uno dos tres cuatro cinco seis siete"},
      {"912345678", kNone},
      {"123-456", kNone},
      {"912 345 678 ext", kNone},
      {"912/345 678", kNone},
      {"912\xC2\xA0" "345 678", kNone},
      {"", kNone},
  });
  EXPECT_EQ(es_phone_digit_groups("(1)+2 3/4"), (std::vector<std::string>{"1", "2", "34"}));
}

}  // namespace
}  // namespace txnorm
