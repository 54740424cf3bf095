#include "textnorm/src/itn/en/Telephone.h"

#include <gtest/gtest.h>

#include <vector>

#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(EnglishTelephoneTag, TelephoneNumbers) {
  test::expect_cases(itn_en_telephone_tag, std::vector<Case>{
      {"five five five one two three four", "555-1234"},
      {"five five five one two three four five six seven", "555-123-4567"},
      {"one eight zero zero five five five one two one two", "1 800-555-1212"},
      {"one two three four", "123-4"},
      {"one two three", "123"},
      {"one two three four five six seven eight nine zero one two", "123 4567 8 9012"},
      {"plus four four two zero seven nine four six zero nine five eight", "+44 207-946-0958"},
      {"plus forty four two zero seven nine four six zero nine five eight", "+44 207-946-0958"},
      {"plus one two three four five six seven eight nine", "+12 345-6789"},
      {"plus forty four", kNone},
      {"plus one two", kNone},
      {"double five", kNone},
      {"five double five", "555"},
      {"triple nine", "999"},
      {"five double twenty", "520-20"},
      {"call five five five", "555"},
      {"one eight hundred five five five", kNone},
      {"five five five, one two three four", kNone},
      {"one point five", kNone},
      {"hello there", kNone},
  });
}

TEST(EnglishTelephoneTag, DigitReader) {
  test::expect_cases(itn_en_telephone_digits, std::vector<Case>{
      {"twenty five", "25"},
      {"twenty twenty", "40"},
      {"twenty zero", "200"},
      {"double five", "55"},
      {"double twenty", "2020"},
      {"triple nine", "999"},
      {"call five five", "55"},
      {"triple", kNone},
      {"hello", kNone},
  });
}

TEST(EnglishTelephoneTag, DottedGroupsAndSocialSecurityNumbers) {
  test::expect_cases(itn_en_telephone_tag, std::vector<Case>{
      {"one nine two dot one six eight dot zero dot one", "192.168.0.1"},
      {"ten dot twenty five dot one", "10.25.1"},
      {"www dot example dot com", kNone},
      {"ssn one two three four five six seven eight nine", "ssn is 123-45-6789"},
      {"My SSN is one two three four five six seven eight nine", "my SSN is 123-45-6789"},
      {"ssn is one two three four five six seven eight nine zero", "ssn is 123-45-6789"},
      {"ssn one two three", kNone},
  });
}

TEST(EnglishTelephoneTag, LetterCodes) {
  test::expect_cases(itn_en_telephone_tag, std::vector<Case>{
      {"g t x ten eighty", "GTX 1080"},
      {"r t x twenty eighty", "rtx 2080"},
      {"b one two", "b 12"},
      {"one b two", "1b2"},
      {"a b c", kNone},
      {"u s b three", "USB 3"},
      {"model x forty two", "model x42"},
  });
}

}  // namespace
}  // namespace txnorm
