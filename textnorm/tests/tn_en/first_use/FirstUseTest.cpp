// Its own test program, so that the tables' first use really happens here,
// from eight threads at once.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "textnorm/src/lib/TnRuleDrivers.h"
#include "textnorm/src/tn/en/Tables.h"
#include "textnorm/src/tn/fr/Tables.h"
#include "textnorm/src/tn/zh/Tables.h"

namespace txnorm {
namespace {

TEST(WordTables, FirstUseFromEightThreadsBuildsEachTableOnce) {
  constexpr int kThreads = 8;
  struct Seen {
    const void* units = nullptr;
    const void* whitelist = nullptr;
    const void* fr_units = nullptr;
    const void* zh_units = nullptr;
    std::size_t unit_count = 0;
    std::string sentence;
  };
  std::vector<Seen> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &seen] {
      Seen& s = seen[t];
      // Every rule that reads a table built on first use, through the span search.
      s.sentence = tn_en_spans("Dr. Smith paid $5 for 3 kg, mail me@example.com or visit 12 Main St", 16);
      s.units = &TN_EN_MEASURE_UNITS();
      s.unit_count = TN_EN_MEASURE_UNITS().size();
      s.whitelist = &TN_EN_WHITELIST();
      s.fr_units = &TN_FR_MEASURE_UNITS();
      s.zh_units = &TN_ZH_MEASURE_UNITS();
    });
  }
  for (auto& thread : threads) thread.join();
  for (const Seen& s : seen) {
    EXPECT_EQ(s.units, seen[0].units);
    EXPECT_EQ(s.whitelist, seen[0].whitelist);
    EXPECT_EQ(s.fr_units, seen[0].fr_units);
    EXPECT_EQ(s.zh_units, seen[0].zh_units);
    EXPECT_EQ(s.unit_count, 56u);
    EXPECT_EQ(s.sentence,
              "doctor Smith paid five dollars for three kilograms, mail me at example dot com or visit twelve "
              "Main Street");
  }
}

}  // namespace
}  // namespace txnorm
