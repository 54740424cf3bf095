// Rule-based written-to-spoken span search of one short sentence per language,
// each holding an amount, a date and a time, through the C interface (target:
// under 20 us per call for each language).
#include <benchmark/benchmark.h>

#include "txnorm.h"

namespace {

void run_span(benchmark::State& state, const char* sentence, const char* language) {
  for (auto _ : state) {
    char* out = txnorm_tn_rules_span(sentence, language);
    benchmark::DoNotOptimize(out);
    txnorm_string_free(out);
  }
}

void BM_TxnormTnRulesSpanDe(benchmark::State& state) {
  run_span(state, "5,50 \xE2\x82\xAC am 05.01.2024 um 7:05", "de");
}
BENCHMARK(BM_TxnormTnRulesSpanDe);

void BM_TxnormTnRulesSpanEs(benchmark::State& state) {
  run_span(state, "\xE2\x82\xAC" "5 el 5/1/2020 a las 15:30", "es");
}
BENCHMARK(BM_TxnormTnRulesSpanEs);

void BM_TxnormTnRulesSpanFr(benchmark::State& state) {
  run_span(state, "5,50 \xE2\x82\xAC le 15/03/2024 a 14h30", "fr");
}
BENCHMARK(BM_TxnormTnRulesSpanFr);

void BM_TxnormTnRulesSpanHi(benchmark::State& state) {
  run_span(state, "\xE2\x82\xB9" "500 on 5/1/2024 at 14:30", "hi");
}
BENCHMARK(BM_TxnormTnRulesSpanHi);

void BM_TxnormTnRulesSpanJa(benchmark::State& state) {
  run_span(state, "$5.50 on 2024/03/15 at 9:05", "ja");
}
BENCHMARK(BM_TxnormTnRulesSpanJa);

void BM_TxnormTnRulesSpanZh(benchmark::State& state) {
  run_span(state, "\xC2\xA5" "12.50 on 2024/3/5 at 9:05", "zh");
}
BENCHMARK(BM_TxnormTnRulesSpanZh);

}  // namespace
