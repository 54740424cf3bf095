// Table rows for the Hindi pass tests: a text and the text the pass gives back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace txnorm::test {

struct Rewrite {
  std::string spoken;
  std::string written;
};

template <typename Pass>
void expect_rewrites(Pass pass, const std::vector<Rewrite>& cases) {
  for (const Rewrite& c : cases) {
    SCOPED_TRACE("spoken: \"" + c.spoken + "\"");
    EXPECT_EQ(pass(c.spoken), c.written);
  }
}

}  // namespace txnorm::test
