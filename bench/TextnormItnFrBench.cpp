// French spoken-to-written span search over short dictated sentences, through
// the C interface (target: under 20 us per short sentence).
#include <benchmark/benchmark.h>

#include "txnorm.h"

namespace {

constexpr const char* kFrShortSentence = "il est quatorze heures trente";
constexpr const char* kFrPlainSentence = "je vous remercie pour votre message et je reviens vers vous";
constexpr const char* kFrMixedSentence =
    "rendez-vous le premier janvier deux mille vingt-quatre à quatorze heures trente pour deux euros "
    "et cinquante centimes";

void run_itn(benchmark::State& state, const char* text) {
  txnorm_custom_rules_clear();
  for (auto _ : state) {
    char* out = txnorm_itn_lang(text, "fr");
    benchmark::DoNotOptimize(out);
    txnorm_string_free(out);
  }
}

void BM_TxnormItnFrShortSentence(benchmark::State& state) { run_itn(state, kFrShortSentence); }
BENCHMARK(BM_TxnormItnFrShortSentence)->Unit(benchmark::kMicrosecond);

void BM_TxnormItnFrPlainSentence(benchmark::State& state) { run_itn(state, kFrPlainSentence); }
BENCHMARK(BM_TxnormItnFrPlainSentence)->Unit(benchmark::kMicrosecond);

void BM_TxnormItnFrMixedSentence(benchmark::State& state) { run_itn(state, kFrMixedSentence); }
BENCHMARK(BM_TxnormItnFrMixedSentence)->Unit(benchmark::kMicrosecond);

}  // namespace
