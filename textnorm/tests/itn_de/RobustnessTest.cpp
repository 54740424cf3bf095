// Word soups from the German taggers' own vocabulary: whatever the mix, the
// span search answers with well-formed text and never fails.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "textnorm/src/lib/ItnDrivers.h"
#include "textnorm/src/lib/Text.h"
#include "textnorm/tests/support/WordSoup.h"

namespace txnorm {
namespace {

TEST(GermanRobustness, WordSoupsStayWellFormed) {
  const std::vector<std::string> vocabulary = {
      "null", "eins", "ein", "eine", "drei", "zwölf", "zwanzig", "dreißig", "hundert", "tausend",
      "millionen", "milliarde", "trillionen", "und", "minus", "komma", "uhr", "halb", "viertel", "vor",
      "nach", "minute", "sekunden", "abends", "u", "t", "c", "euro", "dollars", "pfund", "cent",
      "pence", "märz", "mai", "ersten", "dritter", "zwanzigste", "achtziger", "kilometer", "pro",
      "stunde", "quadrat", "meter", "kubik", "viertel", "halbe", "hundertstel", "at", "punkt",
      "doppelpunkt", "slash", "der", "am", "zum", "beispiel", "doktor", "İ", "Ärger", "ΣΟΣ", "-",
      "dreihundertfünfundzwanzig", "zweitausendvierundzwanzig", "fünfeuro", "zwölfuhrdreißig",
      "\t", "\u00A0", "\u3000"};
  test::WordSoup soup(vocabulary, 14, 20240317);
  for (int i = 0; i < 1500; ++i) {
    const std::string text = soup.next();
    std::string written = itn_by_language(text, "de", kDefaultMaxSpan);
    ASSERT_TRUE(is_valid_utf8(written)) << text;
    EXPECT_EQ(written, trim(written)) << text;
  }
}

}  // namespace
}  // namespace txnorm
