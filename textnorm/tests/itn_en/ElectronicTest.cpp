#include "textnorm/src/itn/en/Electronic.h"

#include <gtest/gtest.h>

#include <vector>

#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(EnglishElectronicTag, EmailAddresses) {
  test::expect_cases(itn_en_electronic_tag, std::vector<Case>{
      {"john at example dot com", "john@example.com"},
      {"john dot smith at example dot com", "john.smith@example.com"},
      {"j a n e five at e mail dot example dot org", "jane5@email.example.org"},
      {"j o e at example dot com", "j0e@example.com"},
      {"first underscore name at example dot co dot uk", "first_name@example.co.uk"},
      {"first dash name at example dot com", "first-name@example.com"},
      {"John At Example Dot Com", "John@Example.Com"},
      {"dot net at example dot com", "dot net@example.com"},
      {"meet at noon", kNone},
  });
}

// Two ordinary words side by side are never one address: the name of an
// e-mail address refuses them, and the converter stops at the second.
TEST(EnglishElectronicTag, OrdinaryWordsSideBySideEndTheAddress) {
  test::expect_cases(itn_en_electronic_tag, std::vector<Case>{
      {"my email is john at example dot com", kNone},
      {"please email john at example dot com", kNone},
      {"john at example dot com thanks", "john@example.com thanks"},
      {"visit example dot com", kNone},
      {"example dot com today", "example.com today"},
      {"e mail dot example dot org", "email.example.org"},
  });
}

TEST(EnglishElectronicTag, WebAddressesAndDomains) {
  test::expect_cases(itn_en_electronic_tag, std::vector<Case>{
      {"h t t p s colon slash slash example dot com", "https://example.com"},
      {"http colon slash slash example dot com slash docs", "http://example.com/docs"},
      {"w w w dot example dot org", "www.example.org"},
      {"example dot com", "example.com"},
      {"example dot com is great", "example.com is great"},
      {"my dash site dot net", "my-site.net"},
      {"site one dot com", "site1.com"},
      {"dot", kNone},
      {"hello world", kNone},
  });
  EXPECT_EQ(itn_en_electronic_convert("e mail dot example"), "email.example");
  EXPECT_EQ(itn_en_electronic_convert("a one"), "a1");
  EXPECT_EQ(itn_en_electronic_convert("x dot y"), "x.y");
  EXPECT_EQ(itn_en_electronic_convert("example dot com, please"), "example. com, please");
}

}  // namespace
}  // namespace txnorm
