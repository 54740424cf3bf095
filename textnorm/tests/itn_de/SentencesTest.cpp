// Whole German sentences through the span search: each number, date, time,
// amount or measure is taken by the right tagger of the cascade.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textnorm/src/custom_rules/CustomRules.h"
#include "textnorm/src/lib/ItnDrivers.h"

namespace txnorm {
namespace {

struct Sentence {
  std::string spoken;
  std::string written;
};

void expect_sentences(const std::vector<Sentence>& sentences, std::size_t max_span = kDefaultMaxSpan) {
  for (const Sentence& s : sentences) {
    EXPECT_EQ(itn_by_language(s.spoken, "de", max_span), s.written) << s.spoken;
  }
}

TEST(GermanSentences, CascadePicksTheTagger) {
  expect_sentences({
      {"wir treffen uns um drei uhr zwanzig", "wir treffen uns um 03:20 Uhr"},
      {"der zug fährt um viertel vor acht", "der zug fährt um 07:45 Uhr"},
      {"am dritten märz zweitausendvierundzwanzig war es kalt", "am 3. Mär. 2024 war es kalt"},
      {"das kostet fünf euro und fünfzig cent", "das kostet €5,50"},
      {"die strecke ist fünf kilometer lang", "die strecke ist 5 km lang"},
      {"er fuhr hundert kilometer pro stunde", "er fuhr 100 km/h"},
      {"pi ist ungefähr drei komma eins vier", "pi ist ungefähr 3,14"},
      {"ich habe dreihundertfünfundzwanzig bücher", "ich habe 325 bücher"},
      {"wir brauchen drei viertel der zeit", "wir brauchen 3/4 der zeit"},
      {"sie wurde der zwanzigste gast", "sie wurde der 20. gast"},
      {"meine nummer ist null drei null eins zwei drei vier fünf sechs sieben",
       "meine Nr. ist null drei null eins zwei drei vier fünf sechs sieben"},
      {"ruf null drei null eins zwei drei vier fünf sechs sieben an", "ruf (0301) 234-567 an"},
      {"schreib an max at beispiel punkt de bitte", "schreib an max@beispiel.de bitte"},
      {"im jahr neunzehn achtzig", "im jahr 1980"},
      {"das haus hat zwei millionen euro gekostet", "das haus hat €2 millionen gekostet"},
      {"es sind minus fünf grad", "es sind -5 grad"},
  });
}

TEST(GermanSentences, SmallNumbersStayWordsAndPunctuationNamesBecomeMarks) {
  expect_sentences({
      {"ich habe drei katzen und zwei hunde", "ich habe drei katzen und zwei hunde"},
      {"das ist der erste tag", "das ist der erste tag"},
      {"wie geht es dir punkt", "wie geht es dir ."},
      {"wirklich fragezeichen", "wirklich ?"},
  });
}

TEST(GermanSentences, CapitalisedNounsAsARecogniserWritesThem) {
  expect_sentences({
      {"Das kostet Zwei Komma Fünf Millionen Euro", "Das kostet €2,5 Millionen"},
      {"Wir treffen uns um Drei Uhr Zwanzig", "Wir treffen uns um 03:20 Uhr"},
      {"Am Ersten Mai", "Am 1. Mai"},
  });
}

TEST(GermanSentences, SpanLimitCutsLongNumbers) {
  expect_sentences({{"zwei millionen dreihundert tausend", "2300000"}});
  // Two tokens at a time: the number is read in two pieces.
  expect_sentences({{"zwei millionen dreihundert tausend", "2 millionen 300000"}}, 2);
}

TEST(GermanSentences, CustomRulesComeFirst) {
  custom_rules_clear();
  custom_rule_add("drei uhr", "Teezeit");
  EXPECT_EQ(itn_by_language("um drei uhr", "de", kDefaultMaxSpan), "um Teezeit");
  custom_rules_clear();
  EXPECT_EQ(itn_by_language("um drei uhr", "de", kDefaultMaxSpan), "um 3 Uhr");
}

TEST(GermanSentences, EmptyAndWhiteSpace) {
  expect_sentences({{"", ""}, {"  \t ", ""}, {"  drei   uhr  ", "3 Uhr"}});
}

}  // namespace
}  // namespace txnorm
