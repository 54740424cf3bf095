// Word soups of the Hindi passes' own vocabulary, with digits, punctuation and
// odd white space, through the Hindi pipeline: every pass must give
// well-formed UTF-8 back.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "textnorm/src/lib/ItnDrivers.h"
#include "textnorm/src/lib/Text.h"
#include "textnorm/tests/support/WordSoup.h"

namespace txnorm {
namespace {

const std::vector<std::string> kVocabulary = {
    "एक", "दो", "पाँच", "नौ", "दस", "पचास", "सौ", "हजार", "लाख", "करोड़", "अरब", "सवा", "साढ़े", "डेढ़",
    "ढाई", "पौने", "दशमलव", "बटा", "सही", "आधा", "पाव", "चौथाई", "तिहाई", "बजे", "बजकर", "घंटा", "मिनट",
    "सेकंड", "जनवरी", "की", "से", "तक", "सन", "ईसा", "पूर्व", "रुपये", "पैसे", "और", "डॉलर", "त्रिनिदाद",
    "टोबैगो", "मीटर", "किलोमीटर", "प्रति", "बाई", "पाँचवीं", "वीं", "डॉक्टर", "प्लस", "nine", "eight", "+",
    "-", "/", "हाइफन", "९", "१२", "12", "दो,", "सौ।", "\u095C", "सा\u095D\u0947", "\t", "\u00A0",
};

TEST(HindiRobustness, WordSoupsStayWellFormed) {
  test::WordSoup soup(kVocabulary, 14, 20261217);
  for (int round = 0; round < 1500; ++round) {
    const std::string text = soup.next();
    SCOPED_TRACE(text);
    std::string out = itn_whole_text_by_language(text, "hi");
    ASSERT_TRUE(is_valid_utf8(out));
  }
}

}  // namespace
}  // namespace txnorm
