#include <gtest/gtest.h>

#include "textnorm/src/tn/fr/Electronic.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(FrenchElectronicRule, MailAndWeb) {
  test::expect_cases(tn_fr_electronic_expand, std::vector<Case>{
      {"ab.cd@ef.gh", "a b point c d arobase e f point g h"},
      {"A.B@C.D", "a point b arobase c point d"},
      {"a_b-c@d.e", "a tiret bas b tiret c arobase d point e"},
      {"a@", kNone},
      {"@a", kNone},
      {"a@b@c", "a arobase b c"},
      {"http://ex.fr", "h t t p deux-points barre oblique barre oblique e x point f r"},
      {"http://", "h t t p deux-points barre oblique barre oblique"},
      {"HTTPS://ex.fr", "h t t p s deux-points barre oblique barre oblique e x point f r"},
      {"www.a1.fr", "w w w point a un point f r"},
      {"www", kNone},
      {"www.ex.fr/docs/x2", "w w w point e x point f r barre oblique d o c s barre oblique x deux"},
      {"www.ex.fr:8080", "w w w point e x point f r deux-points huit zero huit zero"},
      {"www.ex..fr", "w w w point e x point  point f r"},
      {"exemple.fr", kNone},
      {"ftp://ex.fr", kNone},
      {"", kNone},
  });
  EXPECT_EQ(tn_fr_spell_pieces({}), std::vector<std::string>{});
  EXPECT_EQ(tn_fr_spell_pieces({"a?", "", "~"}), (std::vector<std::string>{"a", "", "tilde"}));
}

}  // namespace
}  // namespace txnorm
