#include <gtest/gtest.h>

#include "textnorm/src/tn/ja/Date.h"
#include "textnorm/src/tn/ja/Electronic.h"
#include "textnorm/src/tn/ja/Measure.h"
#include "textnorm/src/tn/ja/Mod.h"
#include "textnorm/src/tn/ja/Money.h"
#include "textnorm/src/tn/ja/Time.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

#define YEN "\xC2\xA5"
#define EN_MARK "\xE5\x86\x86"    // 円
#define NEN "\xE5\xB9\xB4"        // 年
#define GATSU "\xE6\x9C\x88"      // 月
#define NICHI "\xE6\x97\xA5"      // 日
#define JI "\xE6\x99\x82"         // 時
#define FUN "\xE5\x88\x86"        // 分
#define DAI "\xE7\xAC\xAC"        // 第

TEST(JapaneseMoneyRule, SignsSuffixAndScales) {
  test::expect_cases(tn_ja_money_expand, std::vector<Case>{
      {"$5", "go doru"},
      {"$5.50", "go doru go juu sento"},
      {"$0", "zero doru"},
      {"$.", "zero doru"},
      {"$.5", "go juu sento"},
      {"$5.", "go doru"},
      {"$0.05", "go sento"},
      {"\xC2\xA3" "2.99", "ni pondo kyuu juu kyuu pensu"},
      {"\xE2\x82\xAC" "2", "ni yuuro"},
      {YEN "1.5", "ichi en"},
      {"$1,000.50", "sen doru go juu sento"},
      {"$1,000", "ichi doru"},
      {"1,000" EN_MARK, "ichi en"},
      {"$1,000,000", "ichi doru"},
      {"$1.999", "ichi doru kyuu juu kyuu sento"},
      {YEN "1000", "sen en"},
      {"1000" EN_MARK, "sen en"},
      {YEN "100" EN_MARK, "hyaku en"},
      {"\xE7\xB4\x84" "100" EN_MARK, "hyaku en"},
      {"1.5a" EN_MARK, "ichi en"},
      {"$-5", kNone},
      {"-$5", kNone},
      {"$abc", kNone},
      {"$", kNone},
      {"$1.5a", kNone},
      {"$9223372036854775808", kNone},
      {"$2 man", "ni man doru"},
      {"$5man", "go man doru"},
      {YEN "3 oku", "san oku en"},
      {"$1.5man", "ichi ten go man doru"},
      {"$1.5 oku", "ichi ten go oku doru"},
      {"$1,5man", "ichi ten go man doru"},
      {"$1.2.3man", "ichi ten ni san man doru"},
      {"$1 0.5man", kNone},
      {"", kNone},
  });
}

TEST(JapaneseMeasureRule, UnitsAndNumbers) {
  test::expect_cases(tn_ja_measure_expand, std::vector<Case>{
      {"5 kg", "go kiroguramu"},
      {"25\xC2\xB0" "C", "ni juu go do"},
      {"-3 m", "mainasu san meetoru"},
      {"1.5km", "ichi ten go kiromeetoru"},
      {"2,5 l", "ni ten go rittoru"},
      {"1,000 km", "ichi ten zero zero zero kiromeetoru"},
      {"60km/h", "roku juu kiromeetoru mai ji"},
      {"100 km/h", "hyaku kiromeetoru mai ji"},
      {"30 min", "san juu fun"},
      {"36.5\xC2\xB0" "C", "san juu roku ten go do"},
      {"50%", "go juu paasento"},
      {"approx5 kg", "go kiroguramu"},
      {"5m", kNone},
      {"3g", kNone},
      {"2h", kNone},
      {"5 m", "go meetoru"},
      {"km", kNone},
      {"%", kNone},
      {"-0 kg", "mainasu zero kiroguramu"},
      {"-.5 kg", "mainasu zero ten go kiroguramu"},
      {"1.2.3 kg", "ichi ten ni san kiroguramu"},
      {"1,5.5 kg", "ichi ten go go kiroguramu"},
      {"5 kHz", "go kiroherutsu"},
      {"10 mi", "juu mairu"},
      {"10 min", "juu fun"},
      {"99999999999999999999 kg", kNone},
  });
}

TEST(JapaneseDateRule, Forms) {
  test::expect_cases(tn_ja_date_expand, std::vector<Case>{
      {"1990s", "sen kyuu hyaku kyuu juu nen dai"},
      {"2000s", "ni sen nen dai"},
      {"1995s", kNone},
      {"0990s", kNone},
      {"2024" NEN "3" GATSU "15" NICHI, "ni sen ni juu yon nen san gatsu juu go nichi"},
      {"2024" NEN "3" GATSU "15" NICHI "(\xE9\x87\x91)", "ni sen ni juu yon nen san gatsu juu go nichi"},
      {"2024" NEN "3" GATSU "15", "ni sen ni juu yon nen san gatsu juu go nichi"},
      {"2024" NEN "12" GATSU "31" NICHI, "ni sen ni juu yon nen juu ni gatsu san juu ichi nichi"},
      {"2023" NEN "1" GATSU "1" NICHI, "ni sen ni juu san nen ichi gatsu tsuitachi"},
      {"2024" NEN "4" GATSU "14" NICHI, "ni sen ni juu yon nen yon gatsu juu yokka"},
      {"2024" NEN "3" GATSU, kNone},
      {"3" GATSU "15" NICHI, kNone},
      {"2024" NEN "13" GATSU "1" NICHI, kNone},
      {"2024" NEN " 3" GATSU "15" NICHI, kNone},
      {"0" NEN "1" GATSU "1" NICHI, "zero nen ichi gatsu tsuitachi"},
      {"March 15, 2024", "ni sen ni juu yon nen san gatsu juu go nichi"},
      {"march 5th", "san gatsu itsuka"},
      {"MARCH 5TH", "san gatsu itsuka"},
      {"December 25 2023", "ni sen ni juu san nen juu ni gatsu ni juu go nichi"},
      {"may 5, soon", "go gatsu itsuka"},
      {"march 5, 2024.", "ni sen ni juu yon nen san gatsu itsuka"},
      {"march", kNone},
      {"mayday 5", kNone},
      {"Sept 5", kNone},
      {"march 5 24", kNone},
      {"march 32", kNone},
      {"2024/03/15", "ni sen ni juu yon nen san gatsu juu go nichi"},
      {"2024-3-15", "ni sen ni juu yon nen san gatsu juu go nichi"},
      {"15/03/2024", kNone},
      {"31/1/1", kNone},
      {"2024/3/15/1", kNone},
      {"2024-03", kNone},
      {"", kNone},
  });
  EXPECT_EQ(tn_ja_day_words(20), "hatsuka");
  EXPECT_EQ(tn_ja_day_words(24), "ni juu yokka");
  EXPECT_EQ(tn_ja_day_words(11), "juu ichi nichi");
  EXPECT_EQ(tn_ja_month_words(9), "kyuu gatsu");
}

TEST(JapaneseTimeRule, ColonAndKanjiForms) {
  test::expect_cases(tn_ja_time_expand, std::vector<Case>{
      {"9:05", "ku ji go fun"},
      {"14:30", "juu yo ji san juppun"},
      {"17:00", "juu shichi ji"},
      {"0:00", "zero ji"},
      {"23:59", "ni juu san ji go juu kyuu fun"},
      {"7:11", "shichi ji juu ippun"},
      {"21:21", "ni juu ichi ji ni juu ippun"},
      {"19:10", "juu ku ji juppun"},
      {"4:40", "yo ji yon juppun"},
      {"9 : 05", "ku ji go fun"},
      {"24:00", kNone},
      {"12:60", kNone},
      {"12:30:00", kNone},
      {":30", kNone},
      {"3" JI, "san ji"},
      {"3" JI "0" FUN, "san ji"},
      {"3" JI FUN, "san ji"},
      {"15" JI "30", "juu go ji san juppun"},
      {"3" JI "15" FUN "\xE3\x81\xA7\xE3\x81\x99", "san ji juu go fun"},
      {"3" JI "\xE5\x8D\x8A", kNone},
      {"\xE5\x8D\x88\xE5\xBE\x8C" "3" JI, kNone},
      {"25" JI, kNone},
      {"", kNone},
  });
}

TEST(JapaneseElectronicRule, MailAndWeb) {
  test::expect_cases(tn_ja_electronic_expand, std::vector<Case>{
      {"j.doe@ab.cd", "j dotto d o e atto a b dotto c d"},
      {"AB@CD.EF", "a b atto c d dotto e f"},
      {"https://ab.cd/ef", "h t t p s koron surasshu surasshu a b dotto c d surasshu e f"},
      {"www.a-1.b", "w w w dotto a haifun ichi dotto b"},
      {"my_site-2@x", "m y anda baa s i t e haifun ni atto x"},
      {"@abc", kNone},
      {"abc@", kNone},
      {"@", kNone},
      {"a@b@c", "a atto b c"},
      {"http://", "h t t p koron surasshu surasshu"},
      {"HTTP://A.B", "h t t p koron surasshu surasshu a dotto b"},
      {"www.a.b/?q=1", "w w w dotto a dotto b surasshu q ichi"},
      {"a..b@x", "a dotto  dotto b atto x"},
      {"ab.cd", kNone},
      {"ftp://ab.cd", kNone},
  });
}

TEST(JapaneseWhitelistAndTelephoneRules, Readings) {
  test::expect_cases(tn_ja_whitelist_expand, std::vector<Case>{
      {"Dr.", "dokutaa"}, {" Inc. ", "kabushiki gaisha"}, {"dr.", kNone}, {"DR.", kNone}, {"Dr. X", kNone}});
  test::expect_cases(tn_ja_telephone_expand, std::vector<Case>{
      {"03-1234-5678", "zero san, ichi ni san yon, go roku nana hachi"},
      {"(03) 1234-5678", "zero san, ichi ni san yon, go roku nana hachi"},
      {"+81 3 1234 5678", "purasu hachi ichi, san, ichi ni san yon, go roku nana hachi"},
      {"+81-3-1234-5678", "purasu hachi ichi, san, ichi ni san yon, go roku nana hachi"},
      {"12+34 567-8", "ichi ni san yon, go roku nana, hachi"},
      {"1.234.567", "ichi, ni san yon, go roku nana"},
      {"12345.67", "ichi ni san yon go, roku nana"},
      {"1234567", kNone},
      {"123-456", kNone},
      {"1,234,567", kNone},
      {"03-1234-5678 ext", kNone},
  });
}

TEST(JapaneseNumberRules, OrdinalDecimalCardinal) {
  test::expect_cases(tn_ja_ordinal_expand, std::vector<Case>{
      {DAI "1", "dai ichi"},
      {"1st", "dai ichi"},
      {"22nd", "dai ni juu ni"},
      {"2st", "dai ni"},
      {DAI "0", kNone},
      {"0th", kNone},
      {DAI "3\xE5\x9B\x9E", kNone},
      {"1ST", kNone},
      {DAI, kNone},
      {"st", kNone},
  });
  test::expect_cases(tn_ja_decimal_expand, std::vector<Case>{
      {"3.14", "san ten ichi yon"},
      {"-0.5", "mainasu zero ten go"},
      {"-.5", "mainasu zero ten go"},
      {".5", "zero ten go"},
      {"1,5", "ichi ten go"},
      {"1,000", "ichi ten zero zero zero"},
      {"2.5man", "ni ten go man"},
      {"3.5oku", "san ten go oku"},
      {"5.", kNone},
      {"1.2.3", kNone},
      {"3oku", kNone},
      {"1,000,000", kNone},
      {"1,000.5", kNone},
  });
  test::expect_cases(tn_ja_cardinal_expand, std::vector<Case>{
      {"1,000,000", "hyaku man"},
      {"1,000.5", "ichi man go"},
      {"123", "hyaku ni juu san"},
      {"0", "zero"},
      {"-42", "mainasu yon juu ni"},
      {"- 5", "mainasu go"},
      {"-", kNone},
      {"1 000", "sen"},
      {"1\xC2\xA0" "000", "sen"},
      {"1234567", "hyaku ni juu san man yon sen go hyaku roku juu nana"},
      {"5 apples", kNone},
      {"3oku", kNone},
      {"9223372036854775808", kNone},
  });
}

TEST(SpellPiecesJa, OneReadingPerPiece) {
  EXPECT_EQ(tn_ja_spell_pieces({}), std::vector<std::string>{});
  EXPECT_EQ(tn_ja_spell_pieces({"a-b", "", "7/"}), (std::vector<std::string>{"a haifun b", "", "nana surasshu"}));
}

}  // namespace
}  // namespace txnorm
