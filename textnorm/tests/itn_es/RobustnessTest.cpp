// Word soups of the Spanish taggers' own vocabulary, mixed with letters whose
// lower-case form has another length, through the Spanish span search and
// every tagger: the answers must always be well-formed UTF-8.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "textnorm/src/itn/es/Cardinal.h"
#include "textnorm/src/itn/es/Date.h"
#include "textnorm/src/itn/es/Decimal.h"
#include "textnorm/src/itn/es/Electronic.h"
#include "textnorm/src/itn/es/Fraction.h"
#include "textnorm/src/itn/es/Measure.h"
#include "textnorm/src/itn/es/Money.h"
#include "textnorm/src/itn/es/Ordinal.h"
#include "textnorm/src/itn/es/Punctuation.h"
#include "textnorm/src/itn/es/Telephone.h"
#include "textnorm/src/itn/es/Time.h"
#include "textnorm/src/itn/es/Whitelist.h"
#include "textnorm/src/lib/ItnDrivers.h"
#include "textnorm/src/lib/Text.h"
#include "textnorm/tests/support/WordSoup.h"

namespace txnorm {
namespace {

const std::vector<std::string> kVocabulary = {
    "uno", "un", "dos", "tres", "veinte", "treinta", "y", "cien", "ciento", "mil", "millones", "billón",
    "cuatrillones", "menos", "entre", "coma", "punto", "cero", "medio", "media", "cuartos", "tercio",
    "cienunavo", "avos", "siglo", "de", "mayo", "el", "domingo", "antes", "cristo", "la", "las", "para",
    "cuarto", "tarde", "u", "t", "c", "más", "pe", "eme", "dólares", "euros", "con", "centavos", "chones",
    "kilómetros", "metros", "por", "hora", "grados", "es", "igual", "a", "arroba", "barra", "doble", "ve",
    "vigésimo", "primer", "(a)", "triple", "extensión", "doctor", "señora", "estados", "unidos", ",",
    "Millones", "MAYO", "İ", "\u212A", "ß", "Σ", "\u00A0", "dos,", "tres.", "Ñ", "É",
};

bool well_formed(const std::optional<std::string>& answer) { return !answer || is_valid_utf8(*answer); }

TEST(SpanishRobustness, WordSoupsStayWellFormed) {
  test::WordSoup soup(kVocabulary, 10, 20261217);
  for (int round = 0; round < 1500; ++round) {
    const std::string text = soup.next();
    SCOPED_TRACE(text);
    ASSERT_TRUE(is_valid_utf8(itn_by_language(text, "es", kDefaultMaxSpan)));
    for (auto tagger : {itn_es_whitelist_tag, itn_es_table_tag, itn_es_time_tag, itn_es_date_tag, itn_es_money_tag,
                        itn_es_measure_tag, itn_es_electronic_tag, itn_es_ordinal_tag, itn_es_fraction_tag,
                        itn_es_decimal_tag, itn_es_cardinal_tag, itn_es_telephone_tag}) {
      ASSERT_TRUE(well_formed(tagger(text)));
    }
  }
}

}  // namespace
}  // namespace txnorm
