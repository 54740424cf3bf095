#include <gtest/gtest.h>

#include "textnorm/src/tn/en/Electronic.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;
using Readings = std::vector<std::string>;

TEST(EnglishElectronicRule, AddressesAndDomains) {
  test::expect_cases(tn_en_electronic_expand, std::vector<Case>{
      {"john.doe@example.com", "john dot doe at example dot com"},
      {"a_b@mail.xyz", "a underscore b at mail dot XYZ"},
      {"me@example.xyz", "me at example dot XYZ"},
      {"a%b@c.com", "a b at c dot com"},
      {"https://site.org/index.html", "HTTPS colon slash slash site dot org slash index dot HTML"},
      {"HTTP://EXAMPLE.COM", "HTTP colon slash slash example dot com"},
      {"https:/x.org", "HTTPS colon slash x dot org"},
      {"file:///tmp/a.json", "file colon slash slash slash tmp slash a dot JSON"},
      {"www.example.com", "WWW dot example dot com"},
      {"example.com", "example dot com"},
      {"example.com/about", "example dot com slash about"},
      {"example.co.uk", "example dot co dot UK"},
      {"example.xyz", "example dot xyz"},
      {"photo.jpg", "photo dot jpeg"},
      {"my-site.org", "my dash site dot org"},
      {"user123@vori.io", "user one two three at VORI dot io"},
      {"earlyaccess@x.com", "early access at x dot com"},
      {"ruradedeveloper@x.com", "RURADE developer at x dot com"},
      {"192.168.0.1", "one nine two dot one six eight dot zero dot one"},
      {"10.0.0.256", "one zero dot zero dot zero dot two five six"},
      {"Yes/No", "yes slash no"},
      {"km/h", "km slash h"},
  });
}

TEST(EnglishElectronicRule, NotAddresses) {
  test::expect_cases(tn_en_electronic_expand, std::vector<Case>{
      {"and/or", kNone},
      {"AND/OR", kNone},
      {"a/b1", kNone},
      {"a1.2", kNone},
      {"1.2.3.4.5", kNone},
      {"3.14.abc", kNone},
      {"e.g", kNone},
      {"1.5", kNone},
      {"@example.com", kNone},
      {"me@", kNone},
      {"a@b@c.com", kNone},
      {"httpx://a", kNone},
      {"a b.com", kNone},
      {".com", kNone},
      {"example.com.", kNone},
      {"", kNone},
  });
}

TEST(EnglishElectronicReaders, WordsAndTokens) {
  EXPECT_EQ(en_read_word("earlyaccess", true, false), "early access");
  EXPECT_EQ(en_read_word("earlyaccess", false, false), "earlyaccess");  // split only when spelled
  EXPECT_EQ(en_read_word("earlyaccess", true, true), "EARLYACCESS");    // a last label is not split
  EXPECT_EQ(en_read_word("early", true, false), "early");               // one word is no compound
  EXPECT_EQ(en_read_word("vori", true, false), "VORI");
  EXPECT_EQ(en_read_word("vori", false, false), "vori");
  EXPECT_EQ(en_read_word("Www", false, false), "WWW");
  EXPECT_EQ(en_read_word("de", false, false), "de");
  EXPECT_EQ(en_read_word("de", false, true), "DE");
  EXPECT_EQ(en_read_word("Com", true, true), "com");
  EXPECT_EQ(en_read_word("xyz", true, true), "XYZ");
  EXPECT_EQ(en_read_token("user123", false, false), "user one two three");
  EXPECT_EQ(en_read_token("a&b+c~d", false, false), "a ampersand b plus c tilde d");
  EXPECT_EQ(en_read_token("", true, true), "");
  EXPECT_EQ(en_read_url_body("", true), "");
  EXPECT_TRUE(en_looks_like_domain("a.bcde"));
  EXPECT_FALSE(en_looks_like_domain("a..com"));
  // A long word: the compound split tries no prefix longer than its longest word.
  EXPECT_EQ(en_read_word(std::string(5000, 'q'), true, false), std::string(5000, 'q'));
}

TEST(EnglishElectronicReaders, PieceReadings) {
  EXPECT_EQ(tn_en_read_dotted_pieces("a..b"), (Readings{"a", "", "b"}));
  EXPECT_EQ(tn_en_read_dotted_pieces("a."), (Readings{"a", ""}));
  EXPECT_EQ(tn_en_read_dotted_pieces(""), Readings{""});
  EXPECT_EQ(tn_en_read_dotted_pieces("xyz.vori"), (Readings{"xyz", "VORI"}));  // spelled, never last
  std::vector<std::string_view> three = {"de", "de", "de"};
  EXPECT_EQ(tn_en_read_host_pieces(three, false, 2), (Readings{"de", "de", "DE"}));
  std::vector<std::string_view> one = {"xyz"};
  EXPECT_EQ(tn_en_read_host_pieces(one, true, 0), Readings{"XYZ"});
  EXPECT_EQ(tn_en_read_host_pieces({}, true, 0), Readings{});
}

}  // namespace
}  // namespace txnorm
