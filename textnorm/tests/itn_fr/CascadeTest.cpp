#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "textnorm/src/lib/ItnDrivers.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

std::optional<std::string> cascade(std::string_view span) { return itn_cascade_fr(span); }

// Spans that more than one tagger could read: the earlier tagger of the
// cascade answers.
TEST(FrenchCascade, EarlierTaggersWin) {
  test::expect_cases(cascade, std::vector<Case>{
      {"madame", "Mᵐᵉ"},                              // title, not a spelled letter
      {"point", "."},                                  // punctuation
      {"a bé", "AB"},                                  // spelled letters
      {"midi", "12 h"},                                // time
      {"trois heures", "3 h"},                         // time before measure
      {"quinze août", "15 août"},                      // date
      {"deux millions de dollars", "2 millions de dollars"},  // money
      {"deux secondes", "2 s"},                        // measure before ordinal
      {"un virgule cinq kilomètres", "1,5 km"},        // measure before decimal
      {"jean arobase exemple", "jean@exemple"},        // e-mail
      {"vingt et un centièmes", "20 1/100"},           // fraction before ordinal
      {"secondes", "2ᵈᵉˢ"},                            // ordinal
      {"cent mille", "100 mille"},                     // decimal before cardinal
      {"deux cent mille un", "200001"},                // cardinal
      {"zéro six douze trente-quatre", "06 12 34"},    // digit groups last
      {"bonjour", kNone},
  });
}

TEST(FrenchCascade, SentencesThroughTheSpanSearch) {
  struct Row {
    std::string spoken;
    std::string written;
  };
  const std::vector<Row> rows{
      {"il est quatorze heures trente", "il est 14 h 30"},
      {"  le   premier mai  ", "le 1ᵉʳ mai"},
      {"j'ai vingt-deux ans et deux enfants", "j'ai 22 ans et deux enfants"},
      {"", ""},
  };
  for (const Row& row : rows) EXPECT_EQ(itn_by_language(row.spoken, "fr", kDefaultMaxSpan), row.written) << row.spoken;
}

// Each thread runs its own sentences through the cascade at the same time as
// the others: the tables are built once and the per-thread copy of the last
// lowered span never leaks into another thread's answers.
TEST(FrenchCascade, ThreadsGetTheirOwnAnswers) {
  const std::vector<std::pair<std::string, std::string>> rows{
      {"Madame Dupont paie deux euros et cinquante centimes", "Mᵐᵉ Dupont paie 2,50 €"},
      {"rendez-vous à Quatorze Heures Trente", "rendez-vous à 14 h 30"},
      {"le dix-neuvième siècle", "le XIXᵉ siècle"},
      {"trois virgule quatorze kilomètres", "3,14 km"},
  };
  std::vector<std::string> failures(rows.size());
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < rows.size(); ++t) {
    threads.emplace_back([&rows, &failures, t] {
      for (int round = 0; round < 200; ++round) {
        std::string got = itn_by_language(rows[t].first, "fr", kDefaultMaxSpan);
        if (got != rows[t].second) {
          failures[t] = got;
          return;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < rows.size(); ++t) EXPECT_EQ(failures[t], "") << rows[t].first;
}

}  // namespace
}  // namespace txnorm
