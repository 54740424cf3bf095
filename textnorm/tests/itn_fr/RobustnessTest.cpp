#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "textnorm/src/lib/ItnDrivers.h"
#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

// Sentences drawn from the words every French tagger looks for, glued in
// random orders, must come back as well-formed text without an exception:
// every cut a tagger makes inside a span has to fall on a character boundary
// and inside the text.
TEST(FrenchRobustness, WordSoupsStayWellFormed) {
  const std::vector<std::string> vocabulary{
      "zéro", "zero", "un", "une", "deux", "trois", "vingt", "vingts", "quatre-vingt-dix", "cent", "mille",
      "millions", "milliard", "trillions", "et", "moins", "virgule", "point", "tiret", "arobase", "at",
      "heures", "heure", "midi", "minuit", "du", "soir", "de", "l'après-midi", "et demie", "le quart",
      "premier", "première", "secondes", "ième", "dixième", "siècle", "août", "mai", "MAI", "euros",
      "centimes", "pence", "francs suisses", "d'euros", "d’", "kilomètres", "par", "heure", "carrés",
      "degrés", "celsius", "demi", "tiers", "quarts", "double", "triple", "vé", "i", "grec", "a", "bé",
      "Madame", "ÉGAL", "İ", "K", "-", "—", "sous-tiret", "tiret du bas", "\t", "ﬁ"};
  std::uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  for (int sentence = 0; sentence < 1500; ++sentence) {
    std::string text;
    const std::uint32_t words = 1 + next() % 9;
    for (std::uint32_t w = 0; w < words; ++w) {
      if (w > 0) text += (next() % 7 == 0) ? "-" : " ";
      text += vocabulary[next() % vocabulary.size()];
    }
    std::string written;
    ASSERT_NO_THROW(written = itn_by_language(text, "fr", kDefaultMaxSpan)) << text;
    EXPECT_TRUE(is_valid_utf8(written)) << text << " -> " << written;
    if (!trim(text).empty()) {
      EXPECT_FALSE(written.empty()) << text;
    }
  }
}

}  // namespace
}  // namespace txnorm
