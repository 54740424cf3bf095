#include "textnorm/src/itn/de/Date.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(GermanDateTag, DayMonthYear) {
  test::expect_cases(itn_de_date_tag, std::vector<Case>{
      {"dritter märz zweitausendvierundzwanzig", "3. Mär. 2024"},
      {"erster januar neunzehn achtzig", "1. Jan. 1980"},
      {"zwanzigster august zwanzig zwanzig", "20. Aug. 2020"},
      {"Dritter März Zweitausendvierundzwanzig", "3. Mär. 2024"},
      {"dritter märz zwanzig", kNone},
  });
}

TEST(GermanDateTag, DayAndMonth) {
  test::expect_cases(itn_de_date_tag, std::vector<Case>{
      {"dritter märz", "3. Mär."},
      {"einunddreißigster dezember", "31. Dez."},
      {"ersten mai", "1. Mai"},
      {"achter oktober", "8. Okt."},
      {"siebten juli", "7. Jul."},
      {"zweiunddreißigster mai", kNone},
      {"der dritte märz", kNone},
      {"am dritten märz", kNone},
  });
}

TEST(GermanDateTag, SixthAndDritteAreRead) {
  test::expect_cases(itn_de_date_tag, std::vector<Case>{
      {"sechster juni", "6. Jun."},
      {"sechsten mai zweitausend", "6. Mai 2000"},
      {"dritte februar", "3. Feb."},
  });
}

TEST(GermanDateTag, MonthAndYear) {
  test::expect_cases(itn_de_date_tag, std::vector<Case>{
      {"mai zweitausend", "Mai 2000"},
      {"september neunzehn neunundneunzig", "Sep. 1999"},
      {"märz", kNone},
      {"april dreißig", kNone},
  });
}

TEST(GermanDateTag, YearsAndDecades) {
  test::expect_cases(itn_de_date_tag, std::vector<Case>{
      {"zweitausendvierundzwanzig", "2024"},
      {"neunzehn achtzig", "1980"},
      {"zwanzig zwanzig", "2020"},
      {"zwanzig fünf", "2005"},
      {"neunzehnachtzig", "1980"},
      {"dreitausend", "3000"},
      {"neunzehnhundert achtziger", "1900 achtziger"},
      {"Neunzehnhundert Achtziger", "1900 Achtziger"},
      {"achtziger", kNone},
      {"äpfel achtziger", kNone},
      {"zwanzig", kNone},
      {"zehntausend", kNone},
  });
}

TEST(GermanOrdinalWordValue, EndingsAndStems) {
  struct Row {
    std::string word;
    std::optional<long long> value;
  };
  const std::vector<Row> rows = {
      {"ersten", 1},     {"dritter", 3},       {"achte", 8},     {"siebten", 7},
      {"zwanzigsten", 20}, {"einunddreißigster", 31}, {"zweites", 2}, {"elfter", 11},
      {"sechstem", 6},   {"dritte", 3},        {"te", std::nullopt}, {"x", std::nullopt},
      {"drei", std::nullopt}, {"mai", std::nullopt},
  };
  for (const Row& r : rows) {
    auto got = itn_de_ordinal_word_value(r.word);
    ASSERT_EQ(got.has_value(), r.value.has_value()) << r.word;
    if (got) {
      EXPECT_EQ(static_cast<long long>(*got), *r.value) << r.word;
    }
  }
}

}  // namespace
}  // namespace txnorm
