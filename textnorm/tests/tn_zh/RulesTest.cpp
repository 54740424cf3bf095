#include <gtest/gtest.h>

#include "textnorm/src/tn/zh/Date.h"
#include "textnorm/src/tn/zh/Electronic.h"
#include "textnorm/src/tn/zh/Measure.h"
#include "textnorm/src/tn/zh/Mod.h"
#include "textnorm/src/tn/zh/Money.h"
#include "textnorm/src/tn/zh/Time.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

#define YEN "\xC2\xA5"
#define YUAN "\xE5\x85\x83"   // 元
#define NIAN "\xE5\xB9\xB4"   // 年
#define YUE "\xE6\x9C\x88"    // 月
#define RI "\xE6\x97\xA5"     // 日
#define HAO "\xE5\x8F\xB7"    // 号
#define SHI "\xE6\x97\xB6"    // 时
#define DIAN "\xE7\x82\xB9"   // 点
#define FEN "\xE5\x88\x86"    // 分

TEST(ChineseMoneyRule, SignsMarkAndScales) {
  test::expect_cases(tn_zh_money_expand, std::vector<Case>{
      {"12" YUAN, "shi er yuan"},
      {"12.5" YUAN, "shi er yuan wu jiao"},
      {YEN "5" YUAN, kNone},
      {"$", kNone},
      {YEN, kNone},
      {YUAN, kNone},
      {YEN "12.50", "shi er yuan wu jiao"},
      {YEN "0.05", "wu fen"},
      {YEN "1.05", "yi yuan wu fen"},
      {YEN "0.00", "ling yuan"},
      {YEN "3.456", "san yuan si jiao wu fen"},
      {YEN "1,000", "yi qian yuan"},
      {"$0", "ling meiyuan"},
      {"$1,000", "yi qian meiyuan"},
      {"$1 000.5", "yi qian dian wu ling meiyuan"},
      {"$1.999", "yi dian jiu jiu meiyuan"},
      {"$5.00", "wu meiyuan"},
      {"$5.5", "wu dian wu ling meiyuan"},
      {"$5.05", "wu dian ling wu meiyuan"},
      {"$0.99", "ling dian jiu jiu meiyuan"},
      {"$5.a", kNone},
      {"$5abc", kNone},
      {"\xC2\xA3" "3", "san yingbang"},
      {"\xE2\x82\xAC" "2.5", "er dian wu ling ouyuan"},
      {"$1.5wan", "yi dian wu wan meiyuan"},
      {YEN "3wan", "san wan yuan"},
      {"$2 yi", "er yi meiyuan"},
      {"$1,5wan", "shi wu wan meiyuan"},
      {"$1,5.5wan", kNone},
      {"$9223372036854775808", kNone},
      {"", kNone},
  });
}

TEST(ChineseMeasureRule, PercentAndUnits) {
  test::expect_cases(tn_zh_measure_expand, std::vector<Case>{
      {"5 km", "wu gongli"},
      {"5km", "wu gongli"},
      {"5 m", "wu mi"},
      {"5m", kNone},
      {"10 kHz", "shi qianhezi"},
      {"100 km/h", "yi bai gongli mei xiaoshi"},
      {"30 m/s", "san shi mi mei miao"},
      {"-10\xC2\xB0" "C", "fu shi sheshidu"},
      {"36.5\xC2\xB0" "C", "san shi liu dian wu sheshidu"},
      {"1.05 kg", "yi dian ling wu gongjin"},
      {"1,000 m", kNone},
      {"1 000 m", "yi qian mi"},
      {"km", kNone},
      {"x5 kg", "wu gongjin"},
      {"50%", "bai fen zhi wu shi"},
      {"100%", "bai fen zhi yi bai"},
      {"-2.5%", "fu bai fen zhi er dian wu"},
      {"-0%", "fu bai fen zhi ling"},
      {"%5", kNone},
      {"5.%", kNone},
      {"%", kNone},
  });
}

TEST(ChineseDateRule, Forms) {
  test::expect_cases(tn_zh_date_expand, std::vector<Case>{
      {"1980s", "yi jiu ba ling nian dai"},
      {"1985s", kNone},
      {"0990s", kNone},
      {"2024" NIAN "3" YUE "5" RI, "er ling er si nian san yue wu ri"},
      {"3" YUE "5" HAO, "san yue wu ri"},
      {"2024" NIAN, "er ling er si nian"},
      {"02" NIAN, "ling er nian"},
      {"2024" NIAN "13" YUE, kNone},
      {"3" YUE "32" RI, kNone},
      {"3" YUE "32", "san yue"},
      {"\xE4\xBB\x8A" NIAN "3" YUE, "san yue"},
      {"2024 " NIAN, kNone},
      {"2024" NIAN "3" YUE "5" RI "\xE6\x98\x9F\xE6\x9C\x9F\xE4\xBA\x8C", "er ling er si nian san yue wu ri"},
      {NIAN, kNone},
      {YUE, kNone},
      {"3" YUE "99999999999", kNone},
      {"March 5, 2024", "er ling er si nian san yue wu ri"},
      {"march 5th 2024", "er ling er si nian san yue wu ri"},
      {"March 5", "san yue wu ri"},
      {"March 5, abc", "san yue wu ri"},
      {"March", kNone},
      {"March 5 24", kNone},
      {"mayday", kNone},
      {"2024/3/5", "er ling er si nian san yue wu ri"},
      {"5/3/2024", "er ling er si nian san yue wu ri"},
      {"2024-03-05", "er ling er si nian san yue wu ri"},
      {"3/15/2024", kNone},
      {"1/2/3/4", kNone},
      {"5-3", kNone},
      {"0099/1/2", "jiu jiu nian yi yue er ri"},
      {"", kNone},
  });
}

TEST(ChineseTimeRule, MarkerAndColonForms) {
  test::expect_cases(tn_zh_time_expand, std::vector<Case>{
      {"3" DIAN, "san dian zheng"},
      {"3" DIAN "15" FEN, "san dian shi wu fen"},
      {"3" DIAN "5" FEN, "san dian ling wu fen"},
      {"14" SHI "30" FEN, "shi si dian san shi fen"},
      {"0" DIAN, "ling dian zheng"},
      {"3" DIAN "\xE5\x8D\x8A", kNone},
      {"\xE4\xB8\x8B\xE5\x8D\x88" "3" DIAN, kNone},
      {"3 " DIAN, kNone},
      {"24" DIAN, kNone},
      {"3" DIAN "60" FEN, kNone},
      {"12" SHI DIAN, kNone},
      {"9:05", "jiu dian ling wu fen"},
      {"9:00", "jiu dian zheng"},
      {"9:5", "jiu dian ling wu fen"},
      {"23:59", "er shi san dian wu shi jiu fen"},
      {"24:00", kNone},
      {"12:30:45", kNone},
      {":30", kNone},
      {"9:", kNone},
  });
}

TEST(ChineseElectronicRule, MailAndWeb) {
  test::expect_cases(tn_zh_electronic_expand, std::vector<Case>{
      {"j.doe@ab.cd", "j dian d o e at a b dian c d"},
      {"@ab.cd", kNone},
      {"j.doe@", kNone},
      {"https://ab-c.de/x_y", "h t t p s mao hao xie gang xie gang a b gang c dian d e xie gang x xia hua xian y"},
      {"HTTP://A.B", "h t t p mao hao xie gang xie gang a dian b"},
      {"http://", "h t t p mao hao xie gang xie gang"},
      {"www.a1.bc", "w w w dian a yi dian b c"},
      {"www.a..b", "w w w dian a dian  dian b"},
      {"ab.cd", kNone},
      {"ftp://ab.cd", kNone},
  });
}

TEST(ChineseWhitelistAndTelephoneRules, Readings) {
  test::expect_cases(tn_zh_whitelist_expand, std::vector<Case>{
      {" Dr. ", "boshi"}, {"dr.", kNone}, {"DR.", kNone}, {"Prof", kNone}, {"Dr. Wang", kNone}});
  test::expect_cases(tn_zh_telephone_expand, std::vector<Case>{
      {"(010) 1234-5678", "ling yi ling, yi er san si, wu liu qi ba"},
      {"+86 138 1234 5678", "jia ba liu, yi san ba, yi er san si, wu liu qi ba"},
      {"138-1234-5678", "yi san ba, yi er san si, wu liu qi ba"},
      {"138.1234.5678", "yi san ba, yi er san si, wu liu qi ba"},
      {"13812345678", kNone},
      {"+8613812345678", kNone},
      {"123-456", kNone},
      {"123-4567", "yi er san, si wu liu qi"},
      {"1+2-345-67", "yi er, san si wu, liu qi"},
      {"123-456#7", kNone},
  });
  EXPECT_EQ(tn_zh_digit_groups("1+2-34"), (std::vector<std::string>{"12", "34"}));
}

TEST(SpellPiecesZh, OneReadingPerPiece) {
  EXPECT_EQ(tn_zh_spell_pieces({}), std::vector<std::string>{});
  EXPECT_EQ(tn_zh_spell_pieces({"a~b", "", "2:"}), (std::vector<std::string>{"a bo lang hao b", "", "er mao hao"}));
}

}  // namespace
}  // namespace txnorm
