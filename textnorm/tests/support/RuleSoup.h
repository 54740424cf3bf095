// Robustness drives for the written-to-spoken rules: random word soups, each
// also with its words glued together (long mixed tokens), and long runs of one
// character, handed to a check that runs the rules on them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "textnorm/src/lib/Rules.h"
#include "textnorm/src/lib/Text.h"
#include "textnorm/src/lib/TnRuleDrivers.h"
#include "textnorm/tests/support/WordSoup.h"

namespace txnorm::test {

inline void for_each_soup_text(const std::vector<std::string>& vocabulary, int max_words, unsigned seed, int rounds,
                               const std::function<void(const std::string&)>& check) {
  WordSoup soup(vocabulary, max_words, seed);
  for (int i = 0; i < rounds; ++i) {
    std::string text = soup.next();
    std::string glued;
    for (char c : text) {
      if (c != ' ') glued.push_back(c);
    }
    for (const std::string& t : {text, glued}) {
      SCOPED_TRACE(t);
      check(t);
    }
  }
}

// For every character: 20000 of it alone, and 4000 times "1" followed by it.
inline void for_each_long_run(const std::string& characters, const std::function<void(const std::string&)>& check) {
  for (char c : characters) {
    std::string mixed;
    for (int i = 0; i < 4000; ++i) mixed += std::string("1") + c;
    check(std::string(20000, c));
    check(mixed);
  }
}

// Every rule of a language's cascade, its whole-text driver and its span
// search over word soups: every answer is valid UTF-8 (and the sanitizers see
// no fault); then long runs through the whole-text driver.
inline void expect_language_rules_sound(const TnLangRules& r, const char* language,
                                        const std::vector<std::string>& vocabulary, unsigned seed,
                                        const std::string& run_characters) {
  const Tagger rules[] = {r.whitelist, r.money,     r.measure, r.date,    r.time,
                          r.electronic, r.telephone, r.ordinal, r.decimal, r.cardinal};
  for_each_soup_text(vocabulary, 5, seed, 3000, [&](const std::string& t) {
    for (Tagger rule : rules) {
      ASSERT_NE(rule, nullptr);
      if (auto answer = rule(t)) {
        EXPECT_TRUE(is_valid_utf8(*answer));
      }
    }
    EXPECT_TRUE(is_valid_utf8(tn_rules_by_language(t, language)));
    EXPECT_TRUE(is_valid_utf8(tn_rules_with_span(t, language, 8)));
  });
  for_each_long_run(run_characters, [&](const std::string& t) {
    EXPECT_TRUE(is_valid_utf8(tn_rules_by_language(t, language)));
  });
}

}  // namespace txnorm::test
