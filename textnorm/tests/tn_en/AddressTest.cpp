#include <gtest/gtest.h>

#include "textnorm/src/tn/en/Address.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;
using Words = std::vector<std::string>;

TEST(EnglishAddressRule, StreetAddresses) {
  test::expect_cases(tn_en_address_expand, std::vector<Case>{
      {"123 Main St", "one twenty three Main Street"},
      {"123 main st", "one twenty three main Street"},
      {"1205 N Main St, Springfield, IL 62704",
       "twelve zero five North Main Street, Springfield, Illinois six two seven zero four"},
      {"42 W 5th Ave", "forty two West fifth Avenue"},
      {"42 w 5th Ave", "forty two w fifth Avenue"},
      {"10 NE Pine Ct, Portland, OR 97201", "ten Northeast Pine Court, Portland, Oregon nine seven two zero one"},
      {"10 Pine Ct, Omaha, NE 68102", "ten Pine Court, Omaha, Nebraska six eight one zero two"},
      {"7 St", "seven Street"},
      {"105 Elm Rd", "one zero five Elm Road"},
      {"2005 Elm Rd, Apt 4, CA 90210-1234", "two thousand five Elm Road, Apt 4, California 90210-1234"},
      {"1200 O'Neil Blvd", "twelve hundred O'Neil Boulevard"},
      {"7 N", kNone},
      {"7 Main", kNone},
      {"7 Main St CA", kNone},
      {"Main St", kNone},
      {"12 Main St.", kNone},
      {"12, Main St", kNone},
      {"4294967296 Main St", kNone},
      {"12", kNone},
      {"", kNone},
  });
}

TEST(EnglishAddressRule, AddressWords) {
  EXPECT_EQ(tn_en_address_words("twelve oh five"), (Words{"twelve", "zero", "five"}));
  EXPECT_EQ(tn_en_address_words("oh Oh OH ohm"), (Words{"zero", "Oh", "OH", "ohm"}));
  EXPECT_EQ(tn_en_address_words(" a  b "), (Words{"", "a", "", "b", ""}));
  EXPECT_EQ(tn_en_address_words(""), Words{""});
}

}  // namespace
}  // namespace txnorm
