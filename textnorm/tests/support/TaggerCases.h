// Table rows for the spoken-to-written tagger tests of every language: a
// spoken span and its written form, or nothing when the tagger must not answer.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace txnorm::test {

struct Case {
  std::string spoken;
  std::optional<std::string> written;  // nothing: the tagger gives no answer
};

inline constexpr std::nullopt_t kNone = std::nullopt;

template <typename Tagger>
void expect_cases(Tagger tagger, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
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
