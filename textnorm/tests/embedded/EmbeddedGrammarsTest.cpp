// Runs against the toy English grammars built into the program through the
// same embedding path the shipped grammar files take.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "textnorm/src/fst/driver/GrammarDriver.h"
#include "textnorm/src/fst/mod/GrammarStore.h"

namespace txnorm {
namespace {

bool any_filled(std::initializer_list<GrammarId> ids) {
  for (GrammarId id : ids) {
    if (grammar_slot_filled(id)) return true;
  }
  return false;
}

// One test, because which slots are filled depends on everything the process
// did before.
TEST(EmbeddedGrammars, LoadLazilyOncePerLanguage) {
  EXPECT_FALSE(any_filled({GrammarId::en_classify, GrammarId::en_verbalize, GrammarId::en_postprocess,
                           GrammarId::de_classify, GrammarId::de_verbalize}));

  // German has no files here: its two slots are tried, nothing else is touched.
  EXPECT_EQ(fst_tn_de("12 Uhr"), "12 Uhr");
  EXPECT_TRUE(grammar_slot_filled(GrammarId::de_classify));
  EXPECT_TRUE(grammar_slot_filled(GrammarId::de_verbalize));
  EXPECT_FALSE(any_filled({GrammarId::en_classify, GrammarId::en_verbalize, GrammarId::en_postprocess,
                           GrammarId::hi_postprocess}));

  // Two threads making the first English call at once share one load.
  std::string first, second;
  std::thread a([&] { first = fst_tn_en("Meet at 12:30 , 10 people !"); });
  std::thread b([&] { second = fst_tn_en("Meet at 12:30 , 10 people !"); });
  a.join();
  b.join();
  EXPECT_EQ(first, "Meet at 30 past 12 , one oh people !");
  EXPECT_EQ(second, first);
  for (GrammarId id : {GrammarId::en_classify, GrammarId::en_verbalize, GrammarId::en_postprocess}) {
    EXPECT_TRUE(grammar_slot_filled(id));
    EXPECT_NE(grammar_for(id), nullptr);
    EXPECT_EQ(grammar_load_error(id), "");
  }
  EXPECT_FALSE(any_filled({GrammarId::es_classify, GrammarId::fr_classify, GrammarId::hi_classify,
                           GrammarId::ja_classify, GrammarId::zh_classify}));
  // The same grammar object serves every later call.
  const Grammar* loaded = grammar_for(GrammarId::en_classify);
  EXPECT_EQ(fst_tn_en("7"), "seven");
  EXPECT_EQ(grammar_for(GrammarId::en_classify), loaded);
}

}  // namespace
}  // namespace txnorm
