#include "textnorm/src/itn/hi/Decimal.h"
#include "textnorm/src/itn/hi/Fraction.h"
#include "textnorm/src/itn/hi/Ordinal.h"
#include "textnorm/src/itn/hi/Telephone.h"

#include <gtest/gtest.h>

#include <vector>

#include "textnorm/tests/itn_hi/Cases.h"

namespace txnorm {
namespace {

using test::Rewrite;

TEST(HindiDecimalTag, Rewrites) {
  test::expect_rewrites(itn_hi_decimal_tag, std::vector<Rewrite>{
      {"दो दशमलव पाँच", "२.५"},
      {"एक सौ दो दशमलव पाँच छह", "१०२.५६"},
      {"शून्य दशमलव शून्य पाँच", "०.०५"},
      {"दो दशमलव पाँच शून्य", "२.५०"},
      {"ढाई सौ दशमलव पाँच", "२५०.५"},
      {"दशमलव पाँच", "दशमलव पाँच"},
      {"दो दशमलव पचास", "दो दशमलव पचास"},
      {"दो तीन दशमलव पाँच", "दो तीन दशमलव पाँच"},
      {"दो दशमलव पाँच,", "दो दशमलव पाँच,"},
      {"एक दशमलव पाँच दशमलव छह", "१.५ दशमलव छह"},
      {"वज़न  दो दशमलव पाँच   किलो", "वज़न २.५ किलो"},
  });
}

TEST(HindiOrdinalTag, Rewrites) {
  test::expect_rewrites(itn_hi_ordinal_tag, std::vector<Rewrite>{
      {"पाँचवीं", "५वीं"},
      {"बीसवां", "२०वां"},
      {"सातवें", "७वें"},
      {"दो सौ पचासवां", "२५०वां"},
      {"सौवां", "१००वां"},
      {"ढाई सौवां", "२५०वां"},
      {"वीं", "वीं"},
      {"दो तीसवां", "दो ३०वां"},
      {"पाँचवीं,", "पाँचवीं,"},
      {"छठवीं", "छठवीं"},
      // Eleven words before the ordinal: only the last ten may join it.
      {"सौ सौ सौ सौ सौ सौ सौ सौ सौ सौ सौ दसवां", "सौ १०१०वां"},
  });
}

TEST(HindiFractionTag, Rewrites) {
  test::expect_rewrites(itn_hi_fraction_tag, std::vector<Rewrite>{
      {"तीन बटा चार", "३/४"},
      {"एक बटा सौ", "१/१००"},
      {"सौ बटा दो हजार", "१००/२०००"},
      {"बटा चार", "बटा चार"},
      {"तीन बटा", "तीन बटा"},
      {"आधा किलो", "१/२ किलो"},
      {"पाव", "१/४"},
      {"तीन चौथाई", "३/४"},
      {"दो तिहाई", "२/३"},
      {"दो सही तीन बटा चार", "२ ३/४"},
      {"ढाई", "२ १/२"},
      {"ढाई सौ", "ढाई सौ"},
      {"ढाई बजे", "ढाई बजे"},
      {"डेढ़", "१ १/२"},
      {"सवा", "१/४"},
      {"सवा लाख", "सवा लाख"},
      {"सवा दो", "२ १/४"},
      {"साढ़े तीन", "३ १/२"},
      {"पौने तीन", "२ ३/४"},
      {"पौने एक", "० ३/४"},
      {"साढ़े दो तीन", "१/२ दो तीन"},
      {"साढ़े बजे", "साढ़े बजे"},
      {"आधा,", "आधा,"},
  });
}

TEST(HindiTelephoneTag, Rewrites) {
  test::expect_rewrites(itn_hi_telephone_tag, std::vector<Rewrite>{
      {"९ ८ ७ ६ ५", "९८७६५"},
      {"९ ८ ७", "९ ८ ७"},
      {"२० ३०", "२०३०"},
      {"nine eight seven six", "९८७६"},
      {"nine eight", "nine eight"},
      {"+ ९ १ ९ ८ ७ ६", "+९१ ९८७६"},
      {"प्लस ९१ ९८७६५४३२१०", "+९१ ९८७६५४३२१०"},
      {"plus ९ १", "plus ९ १"},
      {"Nine eight seven six five", "Nine ८७६५"},
      {"9876", "9876"},
      {"९८७६, ५", "९८७६, ५"},
  });
}

}  // namespace
}  // namespace txnorm
