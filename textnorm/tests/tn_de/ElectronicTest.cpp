#include <gtest/gtest.h>

#include "textnorm/src/tn/de/Electronic.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(GermanElectronicRule, MailAndWebAddresses) {
  test::expect_cases(tn_de_electronic_expand, std::vector<Case>{
      {"m.x@t.de", "m punkt x at t punkt d e"},
      {"a@b", "a at b"},
      {"@b", kNone},
      {"a@", kNone},
      {"j_d~1@x-y.de", "j unterstrich d tilde eins at x bindestrich y punkt d e"},
      {"www.Ab.c", "w w w punkt a b punkt c"},
      {"https://w.t.de/a-b",
       "h t t p s doppelpunkt schraegstrich schraegstrich w punkt t punkt d e schraegstrich a bindestrich b"},
      {"HTTP://x.de", "h t t p doppelpunkt schraegstrich schraegstrich x punkt d e"},
      {"https://", "h t t p s doppelpunkt schraegstrich schraegstrich"},
      {"ftp://x.de", kNone},
      {"example.com", kNone},
      {"", kNone},
  });
}

TEST(GermanElectronicRule, PieceSpeller) {
  EXPECT_EQ(tn_de_spell_piece("M\xC3\xBCller?=&#%+9"), "m l l e r neun");
  EXPECT_EQ(tn_de_spell_address("a..b."), "a punkt  punkt b punkt ");
  EXPECT_TRUE(tn_de_spell_pieces({}).empty());
  std::vector<std::string> spelled = tn_de_spell_pieces({"a:b", "", "?"});
  EXPECT_EQ(spelled, (std::vector<std::string>{"a doppelpunkt b", "", ""}));
}

TEST(GermanTelephoneRule, DigitGroups) {
  test::expect_cases(tn_de_telephone_expand, std::vector<Case>{
      {"+49 30 1234567", "plus vier neun, drei null, eins zwei drei vier fuenf sechs sieben"},
      {"(030) 123 45 67", "null drei null, eins zwei drei, vier fuenf, sechs sieben"},
      {"030-123.45.67", "null drei null, eins zwei drei, vier fuenf, sechs sieben"},
      {"+ 49 30 12345", "plus vier neun, drei null, eins zwei drei vier fuenf"},
      {"0301234567", kNone},
      {"030 123", kNone},
      {"030/123 4567", kNone},
      {"030 123 456a", kNone},
      {"", kNone},
  });
  EXPECT_EQ(tn_de_phone_groups("030/123 45"), (std::vector<std::string>{"030123", "45"}));
  EXPECT_EQ(tn_de_phone_groups("(1)+2"), (std::vector<std::string>{"1", "2"}));
  EXPECT_TRUE(tn_de_phone_groups("() -").empty());
}

}  // namespace
}  // namespace txnorm
