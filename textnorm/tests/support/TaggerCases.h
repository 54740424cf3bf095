// Table rows for the tagger and rule tests of every language: a span and the
// form the tagger gives for it (the written form of a spoken span, or the
// spoken form of a written one), or nothing when it must not answer.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace txnorm::test {

struct Case {
  std::string spoken;                  // the input span (written, for written-to-spoken rules)
  std::optional<std::string> written;  // its answer; nothing: the tagger gives no answer
};

inline constexpr std::nullopt_t kNone = std::nullopt;

template <typename Tagger>
void expect_cases(Tagger tagger, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE("input: \"" + c.spoken + "\"");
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
