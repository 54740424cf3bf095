#include <gtest/gtest.h>

#include "textnorm/src/tn/hi/Date.h"
#include "textnorm/src/tn/hi/Electronic.h"
#include "textnorm/src/tn/hi/Measure.h"
#include "textnorm/src/tn/hi/Mod.h"
#include "textnorm/src/tn/hi/Money.h"
#include "textnorm/src/tn/hi/Time.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

#define RUPEE "\xE2\x82\xB9"
#define EURO "\xE2\x82\xAC"

TEST(HindiMoneyRule, SignsCodesAndScales) {
  test::expect_cases(tn_hi_money_expand, std::vector<Case>{
      {RUPEE "500", "paanch sau rupaye"},
      {"500" RUPEE, "paanch sau rupaye"},
      {"500 INR", "paanch sau rupaye"},
      {"Rs500", "paanch sau rupaye"},
      {"Rs. 500", "paanch sau rupaye"},
      {"Rs.5", "paanch rupaye"},
      {"Rs", kNone},
      {RUPEE, kNone},
      {"INR", kNone},
      {"Rs. 5.5", "paanch rupaye aur pachaas paise"},
      {RUPEE "0.01", "ek paisa"},
      {RUPEE "0", "shunya rupaye"},
      {RUPEE "1", "ek rupaya"},
      {EURO "3", "teen euro"},
      {"3 EUR", "teen euro"},
      {"\xC2\xA3" "1.01", "ek pound aur ek penny"},
      {"\xC2\xA5" "100", "ek sau yen"},
      {"$1.01", "ek dollar aur ek cent"},
      {RUPEE "1,00,000", "ek lakh rupaye"},
      {RUPEE "1.00.000", "ek rupaya"},
      {"$5,5", "pachpan dollar"},
      {"$2.5 crore", "do dashmlav paanch crore dollar"},
      {RUPEE "5 lakh", "paanch lakh rupaye"},
      {RUPEE "5lakh", "paanch lakh rupaye"},
      {"$3 hazaar", "teen hazaar dollar"},
      {"$.5 crore", kNone},
      {"$5a", kNone},
      {"$9223372036854775808", kNone},
      {"", kNone},
  });
}

TEST(HindiMeasureRule, UnitsAndNumbers) {
  test::expect_cases(tn_hi_measure_expand, std::vector<Case>{
      {"5 km", "paanch kilometre"},
      {"2.5 kg", "do dashmlav paanch kilogram"},
      {"1 h", "ek ghanta"},
      {"2 h", "do ghante"},
      {"1.5 h", "ek dashmlav paanch ghante"},
      {"-1 \xC2\xB0" "C", "rhin ek digri selsiyas"},
      {"-3 \xC2\xB0" "C", "rhin teen digri selsiyas"},
      {"50%", "pachaas pratishat"},
      {"5m", kNone},
      {"5 m", "paanch metre"},
      {"10 km/h", "das kilometre prati ghanta"},
      {"km", kNone},
  });
  EXPECT_FALSE(tn_hi_unit_matches("5m", "m"));
}

TEST(HindiDateRule, Forms) {
  test::expect_cases(tn_hi_date_expand, std::vector<Case>{
      {"5 january", "paanch janvari"},
      {"21st March 2024", "ikkees march do hazaar chaubees"},
      {"5th may, 2024", "paanch mai do hazaar chaubees"},
      {"5 may, 24", "paanch mai"},
      {"January 5th, 2024", "paanch janvari do hazaar chaubees"},
      {"January 5, 2024", "paanch janvari do hazaar chaubees"},
      {"May", kNone},
      {"32 may", kNone},
      {"5/1/2024", "paanch janvari do hazaar chaubees"},
      {"5-1-2024", "paanch janvari do hazaar chaubees"},
      {"05.01.2024", kNone},
      {"2000s", "do hazaar ka dashak"},
      {"1990s", "ek hazaar nau sau nabbe ka dashak"},
      {"", kNone},
  });
}

TEST(HindiTimeRule, ColonAndWordForms) {
  test::expect_cases(tn_hi_time_expand, std::vector<Case>{
      {"0:00", "shunya baje"},
      {"14:30", "chaudah baj kar tees minat"},
      {"2:15", "do baj kar pandrah minat"},
      {"3 baje", "teen baje"},
      {"3 bajkar", "teen baje"},
      {"3 baj kar 15 minat", "teen baj kar pandrah minat"},
      {"3 Baj Kar 15 minute", "teen baj kar pandrah minat"},
      {"3 baj kar 75", "teen baje"},
      {"3 baj kar", "teen baje"},
      {"3 baj kar 99999999999", kNone},
      {"24 baje", kNone},
      {"24:00", kNone},
      {"baje", kNone},
      {"", kNone},
  });
}

TEST(HindiElectronicAndTelephoneRules, Readings) {
  test::expect_cases(tn_hi_electronic_expand, std::vector<Case>{
      {"a_b@x.in", "a underscore b at x dot i n"},
      {"www.a-1.in", "w w w dot a dash ek dot i n"},
      {"https://x.in/a", "h t t p s colon slash slash x dot i n slash a"},
      {"@x.in", kNone},
      {"x.in", kNone},
  });
  test::expect_cases(tn_hi_telephone_expand, std::vector<Case>{
      {"+91 98765 43210", "plus nau ek, nau aath saat chhah paanch, chaar teen do ek shunya"},
      {"9876543210", kNone},
      {"98-765", kNone},
  });
}

TEST(HindiNumberRules, WhitelistOrdinalDecimalCardinal) {
  test::expect_cases(tn_hi_whitelist_expand, std::vector<Case>{
      {"Dr.", "daaktor"}, {" Rs ", "rupaye"}, {"dr.", kNone}});
  test::expect_cases(tn_hi_ordinal_expand, std::vector<Case>{
      {"1st", "pehla"},
      {"2nd", "doosra"},
      {"10th", "dasvaan"},
      {"1th", "pehla"},
      {"5vaan", "paanchvaan"},
      {"11th", "gyaarahvaan"},
      {"21st", "ikkeesvaan"},
      {"100veen", "ek sauvaan"},
      {"0th", kNone},
      {"th", kNone},
      {"vaan", kNone},
      {"99999999999999999999th", kNone},
  });
  test::expect_cases(tn_hi_decimal_expand, std::vector<Case>{
      {"3.14", "teen dashmlav ek chaar"},
      {"-0.5", "rhin shunya dashmlav paanch"},
      {".5", "shunya dashmlav paanch"},
      {"2.5 crore", "do dashmlav paanch crore"},
      {"1.5lakh", "ek dashmlav paanch lakh"},
      {"3,14", kNone},
      {"3.", kNone},
      {"1.2.3", kNone},
  });
  test::expect_cases(tn_hi_cardinal_expand, std::vector<Case>{
      {"1,00,000", "ek lakh"},
      {"-12", "rhin baarah"},
      {"12a", kNone},
      {"-", kNone},
      {"9223372036854775808", kNone},
  });
}

TEST(SpellPiecesHi, OneReadingPerPiece) {
  EXPECT_EQ(tn_hi_spell_pieces({}), std::vector<std::string>{});
  EXPECT_EQ(tn_hi_spell_pieces({"a_b", "", "1?"}), (std::vector<std::string>{"a underscore b", "", "ek"}));
}

}  // namespace
}  // namespace txnorm
