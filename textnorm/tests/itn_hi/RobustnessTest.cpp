// Word soups of the Hindi passes' own vocabulary, with digits, punctuation and
// odd white space, through the Hindi pipeline: every pass must give
// well-formed UTF-8 back.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "textnorm/src/lib/ItnDrivers.h"
#include "textnorm/src/lib/Text.h"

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
  std::mt19937 random(20261217);
  std::uniform_int_distribution<std::size_t> pick(0, kVocabulary.size() - 1);
  std::uniform_int_distribution<int> length(1, 14);
  for (int round = 0; round < 1500; ++round) {
    std::string text;
    for (int i = length(random); i > 0; --i) {
      if (!text.empty()) text += ' ';
      text += kVocabulary[pick(random)];
    }
    SCOPED_TRACE(text);
    std::string out = itn_whole_text_by_language(text, "hi");
    ASSERT_TRUE(is_valid_utf8(out));
  }
}

}  // namespace
}  // namespace txnorm
