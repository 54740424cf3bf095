#include "textnorm/src/itn/fr/Ordinal.h"

#include <gtest/gtest.h>

#include <vector>

#include "textnorm/src/itn/fr/Tables.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(FrenchOrdinalTag, PremierAndSecondForms) {
  test::expect_cases(itn_fr_ordinal_tag, std::vector<Case>{
      {"premier", "1ᵉʳ"},
      {"premiers", "1ᵉʳˢ"},
      {"première", "1ʳᵉ"},
      {"premières", "1ʳᵉˢ"},
      {"second", "2ᵈ"},
      {"seconds", "2ᵈˢ"},
      {"seconde", "2ᵈᵉ"},
      {"secondes", "2ᵈᵉˢ"},
      {"Première", "1ʳᵉ"},
      {"vingt-premier", "20ᵉʳ"},
      {"-seconde", "2ᵈᵉ"},
      {"pommes premier", kNone},
  });
}

TEST(FrenchOrdinalTag, IemeOrdinals) {
  test::expect_cases(itn_fr_ordinal_tag, std::vector<Case>{
      {"deuxième", "2ᵉ"},
      {"cinquième", "5ᵉ"},
      {"neuvième", "9ᵉ"},
      {"onzième", "11ᵉ"},
      {"vingtième", "20ᵉ"},
      {"cinquantième", "50ᵉ"},
      {"centième", "100ᵉ"},
      {"millième", "1000ᵉ"},
      {"millionième", "1000000ᵉ"},
      {"vingt et unième", "21ᵉ"},
      {"vingt-et-unième", "21ᵉ"},
      {"quatre-vingt-dixième", "90ᵉ"},
      {"soixante-dixième", "70ᵉ"},
      {"cinquante-deuxième", "52ᵉ"},
      {"deux-millionième", "2000000ᵉ"},
      {"cent quatre-vingt-dixième", "190ᵉ"},
      {"troisièmes", "3ᵉˢ"},
      {"dix-septièmes", "17ᵉˢ"},
      {"septante-deuxième", "72ᵉ"},
      {"Vingtième", "20ᵉ"},
  });
}

TEST(FrenchOrdinalTag, Centuries) {
  test::expect_cases(itn_fr_ordinal_tag, std::vector<Case>{
      {"dix-neuvième siècle", "XIXᵉ siècle"},
      {"vingt et unième siècle", "XXIᵉ siècle"},
      {"quatrième siècle", "IVᵉ siècle"},
      {"quatorzième siècle", "XIVᵉ siècle"},
      {"quatre-vingt-dix-neuvième siècle", "XCIXᵉ siècle"},
      {"quatre millième siècle", "MMMMᵉ siècle"},
      {"deux mille neuf cent quarante-neuvième siècle", "MMCMXLIXᵉ siècle"},
      {"premier siècle", kNone},
      {"siècle", kNone},
      {"ième siècle", kNone},
      // A million is spelled with a thousand "M"; anything beyond is refused
      // rather than written out.
      {"milliardième siècle", kNone},
  });
  auto million = itn_fr_ordinal_tag("millionième siècle");
  ASSERT_TRUE(million.has_value());
  EXPECT_EQ(*million, std::string(1000, 'M') + "ᵉ siècle");
}

TEST(FrenchOrdinalTag, RefusesStemsThatAreNoNumber) {
  test::expect_cases(itn_fr_ordinal_tag, std::vector<Case>{
      {"ième", kNone},
      {"septantième", kNone},
      {"huitantième", kNone},
      {"nonantième", kNone},
      {"pommième", kNone},
      {"dix", kNone},
      {"un", kNone},
      {"", kNone},
  });
}

TEST(FrenchOrdinalCardinalWords, MapsStemPiecesBackToWords) {
  struct Row {
    std::string stem;
    std::optional<std::string> words;
  };
  const std::vector<Row> rows{
      {"dix-neuv", "dix neuf"},      {"cinquante-deux", "cinquante deux"},
      {"quatre-vingt-dix", "quatre vingt dix"}, {"cinquant", "cinquante"},
      {"mill", "mille"},             {"deux", "deux"},
      {"vingt et un", "vingt et un"}, {"quatr", "quatre"},
      {"-", "-"},                    {"", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("stem: \"" + row.stem + "\"");
    EXPECT_EQ(itn_fr_ordinal_cardinal_words(row.stem), row.words);
  }
}

TEST(FrenchOrdinalStemPiece, ExactStemsOnly) {
  const auto& stems = FR_ORDINAL_STEMS();
  EXPECT_EQ(itn_fr_ordinal_stem_piece(stems, "neuv"), std::optional<std::string>("neuf"));
  EXPECT_EQ(itn_fr_ordinal_stem_piece(stems, "septante"), std::optional<std::string>("septante"));
  EXPECT_EQ(itn_fr_ordinal_stem_piece(stems, "cinquante"), std::optional<std::string>("cinquante"));
  EXPECT_EQ(itn_fr_ordinal_stem_piece(stems, ""), std::nullopt);
}

}  // namespace
}  // namespace txnorm
