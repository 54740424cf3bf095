// Spanish span search and Hindi pipeline over short dictated sentences, through
// the C interface (target: under 20 us per short sentence).
#include <benchmark/benchmark.h>

#include "txnorm.h"

namespace {

constexpr const char* kEsShortSentence = "nos vemos a las tres y media";
constexpr const char* kEsPlainSentence = "muchas gracias por tu mensaje y te respondo en cuanto pueda";
constexpr const char* kEsMixedSentence =
    "compré dos kilos de manzanas por cinco dólares el cinco de mayo de dos mil veinticuatro";

constexpr const char* kHiShortSentence = "हम साढ़े तीन बजे मिलेंगे";
constexpr const char* kHiPlainSentence = "आपके संदेश के लिए धन्यवाद मैं जल्द ही जवाब दूंगा";
constexpr const char* kHiMixedSentence =
    "मैं पाँच जनवरी दो हजार चौबीस को पाँच सौ रुपये और दो दशमलव पाँच लीटर दूध लाया";

void run_itn(benchmark::State& state, const char* text, const char* lang) {
  txnorm_custom_rules_clear();
  for (auto _ : state) {
    char* out = txnorm_itn_lang(text, lang);
    benchmark::DoNotOptimize(out);
    txnorm_string_free(out);
  }
}

void BM_TxnormItnEsShortSentence(benchmark::State& state) { run_itn(state, kEsShortSentence, "es"); }
BENCHMARK(BM_TxnormItnEsShortSentence)->Unit(benchmark::kMicrosecond);

void BM_TxnormItnEsPlainSentence(benchmark::State& state) { run_itn(state, kEsPlainSentence, "es"); }
BENCHMARK(BM_TxnormItnEsPlainSentence)->Unit(benchmark::kMicrosecond);

void BM_TxnormItnEsMixedSentence(benchmark::State& state) { run_itn(state, kEsMixedSentence, "es"); }
BENCHMARK(BM_TxnormItnEsMixedSentence)->Unit(benchmark::kMicrosecond);

void BM_TxnormItnHiShortSentence(benchmark::State& state) { run_itn(state, kHiShortSentence, "hi"); }
BENCHMARK(BM_TxnormItnHiShortSentence)->Unit(benchmark::kMicrosecond);

void BM_TxnormItnHiPlainSentence(benchmark::State& state) { run_itn(state, kHiPlainSentence, "hi"); }
BENCHMARK(BM_TxnormItnHiPlainSentence)->Unit(benchmark::kMicrosecond);

void BM_TxnormItnHiMixedSentence(benchmark::State& state) { run_itn(state, kHiMixedSentence, "hi"); }
BENCHMARK(BM_TxnormItnHiMixedSentence)->Unit(benchmark::kMicrosecond);

}  // namespace
