// The shipped library's C interface over the toy English grammars.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "txnorm.h"

namespace {

std::string take(char* s) {
  EXPECT_NE(s, nullptr);
  std::string out = s ? s : "";
  txnorm_string_free(s);
  return out;
}

TEST(TnEndToEnd, SpeaksWrittenForms) {
  EXPECT_EQ(take(txnorm_tn("Meet at 12:30 , 10 people !", "en")), "Meet at 30 past 12 , one oh people !");
  EXPECT_EQ(take(txnorm_tn("It is 4 pm.", "en")), "It is four pm.");
  // No grammar files for German in this build: the text comes back as it was.
  EXPECT_EQ(take(txnorm_tn("Es ist 4 Uhr.", "de")), "Es ist 4 Uhr.");
  EXPECT_EQ(txnorm_tn("It is 4 pm.", "En"), nullptr);
}

TEST(TnEndToEnd, ConcurrentCallsAgree) {
  std::vector<std::string> results(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < results.size(); ++i) {
    threads.emplace_back([&, i] { results[i] = take(txnorm_tn("9 lives", "en")); });
  }
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, "nine lives");
}

}  // namespace
