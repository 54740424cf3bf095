#include "textnorm/src/itn/hi/Cardinal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "textnorm/tests/itn_hi/Cases.h"

namespace txnorm {
namespace {

using test::Rewrite;
using Words = std::vector<std::string_view>;

TEST(HindiNumberWords, ParseWithFraction) {
  struct Row {
    Words words;
    std::optional<std::int64_t> value;
  };
  const std::vector<Row> rows = {
      {{"एक", "हजार", "दो", "सौ", "तीस"}, 1230},
      {{"उन्नीस", "सौ", "सैंतालीस"}, 1947},
      {{"सौ"}, 100},
      {{"हज़ार"}, 1000},
      {{"सौ", "सौ"}, 200},
      {{"एक", "लाख", "करोड़"}, 1000000000000},
      {{"दो", "हजार", "दो", "हजार"}, 4000},
      {{"सवा", "लाख"}, 125000},
      {{"साढ़े", "तीन", "सौ"}, 350},
      {{"डेढ़", "हज़ार"}, 1500},
      {{"ढाई", "सौ"}, 250},
      {{"पौने", "दो", "सौ"}, 175},
      {{"ढाई", "पचास"}, 51},
      {{"डेढ़", "पचास"}, 50},
      {{"दो", "तीन", "सौ"}, std::nullopt},
      {{"दो", "तीन"}, std::nullopt},
      {{"ढाई"}, std::nullopt},
      {{"दो", "ढाई"}, std::nullopt},
      {{}, std::nullopt},
      {{"लाख", "करोड़", "अरब"}, std::nullopt},  // 10^21 is beyond 64 bits
  };
  for (const Row& row : rows) {
    std::string joined;
    for (auto w : row.words) joined += std::string(w) + " ";
    SCOPED_TRACE(joined);
    EXPECT_EQ(itn_hi_parse_with_fraction(row.words), row.value);
  }
}

TEST(HindiNumberWords, Helpers) {
  EXPECT_EQ(itn_hi_devanagari_number(0), "०");
  EXPECT_EQ(itn_hi_devanagari_number(1947), "१९४७");
  EXPECT_EQ(itn_hi_devanagari_number(-25), "-२५");
  EXPECT_EQ(itn_hi_smallest_scale({"दो", "लाख", "सौ"}), 100);
  EXPECT_EQ(itn_hi_smallest_scale({}), 1);
  EXPECT_EQ(itn_hi_digit_word_values({"दो", "दस", "x", "नौ", "शुन्य"}), (std::vector<int>{2, 9, 0}));
  auto records = itn_hi_split_trailing_punct({"सौ?!", "दो", "सौ।"});
  EXPECT_EQ(records[0].word, "सौ?");
  EXPECT_EQ(records[0].punctuation, "!");
  EXPECT_EQ(records[1].punctuation, "");
  EXPECT_EQ(records[2].word, "सौ।");
  std::string localized;
  itn_hi_localize_digits("12:05 AM", localized);
  EXPECT_EQ(localized, "१२:०५ AM");
  EXPECT_EQ(itn_hi_clock_text(7, 5), "७:०५");
  EXPECT_EQ(itn_hi_clock_text(10, 0, true, 9), "१०:००:०९");
  EXPECT_TRUE(itn_hi_is_unit_word("मीटर"));
  EXPECT_FALSE(itn_hi_is_unit_word("मीटरों"));
  EXPECT_TRUE(itn_hi_is_second_word("सेकंड"));
  EXPECT_TRUE(itn_hi_is_second_word("सेकण्ड"));
  EXPECT_TRUE(itn_hi_is_minute_word("मिनट"));
}

TEST(HindiCardinalTag, Rewrites) {
  test::expect_rewrites(itn_hi_cardinal_tag, std::vector<Rewrite>{
      {"दो सौ", "२००"},
      {"सौ", "१००"},
      {"हजार", "१०००"},
      {"शून्य", "०"},
      {"दो तीन", "२ ३"},
      {"दो तीन सौ", "२ ३००"},
      {"ढाई सौ", "२५०"},
      {"सवा लाख", "१२५०००"},
      {"पौने दो सौ", "१७५"},
      {"ढाई", "ढाई"},
      {"दो सौ,", "२००,"},
      {"दो, सौ", "२००"},
      {"सौ।", "सौ।"},
      {"मेरे पास  दो\nसौ   रुपये", "मेरे पास २०० रुपये"},
      {"कमरा 42 और ४२", "कमरा 42 और ४२"},
      {"", ""},
  });
}

TEST(HindiCardinalTag, LongRunIsCutAtFifteenWords) {
  // Sixteen scale words: a window holds at most fifteen (repeated scale words
  // add up), so the sixteenth is a number of its own.
  std::string text = "सौ सौ सौ सौ सौ सौ सौ सौ सौ सौ सौ सौ सौ सौ सौ सौ";
  EXPECT_EQ(itn_hi_cardinal_tag(text), "१५०० १००");
}

}  // namespace
}  // namespace txnorm
