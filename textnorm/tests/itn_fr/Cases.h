// Table rows for the French spoken-to-written tagger tests: a spoken span and
// its written form, or nothing when the tagger must not answer.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace txnorm::test {

struct FrCase {
  std::string spoken;
  std::optional<std::string> written;  // nothing: the tagger gives no answer
};

inline constexpr std::nullopt_t kNone = std::nullopt;

template <typename Tagger>
void expect_fr_cases(Tagger tagger, const std::vector<FrCase>& cases) {
  for (const FrCase& c : cases) {
    SCOPED_TRACE("spoken: \"" + c.spoken + "\"");
    std::optional<std::string> got = tagger(c.spoken);
    if (c.written) {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, *c.written);
    } else {
      EXPECT_FALSE(got.has_value()) << "unexpected answer: " << got.value_or("");
    }
  }
}

}  // namespace txnorm::test
