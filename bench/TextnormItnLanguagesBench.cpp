// Spoken-to-written normalisation of short dictated sentences in each language
// with rules of its own, through the C interface (target: under 20 us per short
// sentence). English and German, with the span-search comparisons, are in
// TextnormBench.cpp.
#include <benchmark/benchmark.h>

#include "txnorm.h"

namespace {

struct Sentence {
  const char* name;  // benchmark name
  const char* lang;
  const char* text;
};

constexpr Sentence kSentences[] = {
    {"BM_TxnormItnFrShortSentence", "fr", "il est quatorze heures trente"},
    {"BM_TxnormItnFrPlainSentence", "fr", "je vous remercie pour votre message et je reviens vers vous"},
    {"BM_TxnormItnFrMixedSentence", "fr",
     "rendez-vous le premier janvier deux mille vingt-quatre à quatorze heures trente pour deux euros "
     "et cinquante centimes"},
    {"BM_TxnormItnEsShortSentence", "es", "nos vemos a las tres y media"},
    {"BM_TxnormItnEsPlainSentence", "es", "muchas gracias por tu mensaje y te respondo en cuanto pueda"},
    {"BM_TxnormItnEsMixedSentence", "es",
     "compré dos kilos de manzanas por cinco dólares el cinco de mayo de dos mil veinticuatro"},
    {"BM_TxnormItnHiShortSentence", "hi", "हम साढ़े तीन बजे मिलेंगे"},
    {"BM_TxnormItnHiPlainSentence", "hi", "आपके संदेश के लिए धन्यवाद मैं जल्द ही जवाब दूंगा"},
    {"BM_TxnormItnHiMixedSentence", "hi",
     "मैं पाँच जनवरी दो हजार चौबीस को पाँच सौ रुपये और दो दशमलव पाँच लीटर दूध लाया"},
    {"BM_TxnormItnJaShortSentence", "ja", "会議は三月五日火曜日の午後三時十五分から二十人で"},
    {"BM_TxnormItnJaMixedSentence", "ja",
     "二千二十四年三月五日金曜日の午後二時半に約三分の一の人が三点一四と言い第三回の参加者は一万二千人でした"},
    {"BM_TxnormItnZhShortSentence", "zh", "我在十二月五日下午三点半花了三百元"},
    {"BM_TxnormItnZhMixedSentence", "zh",
     "我在二〇二四年十二月五日下午三点半花了三百元买了三分之二的股份，第一名的首席执行官有一万二千三百四十五美元"},
};

void run_itn(benchmark::State& state, const char* text, const char* lang) {
  txnorm_custom_rules_clear();
  for (auto _ : state) {
    char* out = txnorm_itn_lang(text, lang);
    benchmark::DoNotOptimize(out);
    txnorm_string_free(out);
  }
}

// Registered before benchmark_main parses the command line.
const bool kRegistered = [] {
  for (const Sentence& s : kSentences) {
    benchmark::RegisterBenchmark(s.name, run_itn, s.text, s.lang)->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
