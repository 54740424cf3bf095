// Rule-based written-to-spoken normalisation of a short English sentence with
// money, a date, a time and a measure, through the C interface (target: under
// 20 us per call for each of the two exports). The grammar path (txnorm_tn)
// gives its input back without grammar files and is not measured here.
#include <benchmark/benchmark.h>

#include "txnorm.h"

namespace {

// Money, a date, a time and a measure, alone and within a longer sentence.
constexpr const char* kSentence = "$3.50 on Jan. 5 at 3:30 pm for 2 kg";
constexpr const char* kLongerSentence = "I paid $3.50 on Jan. 5, 2020 at 3:30 pm for 2 kg of apples";

// The span search over the sentence's tokens (TextNormalizer.verbalize).
void BM_TxnormTnEnSpan(benchmark::State& state) {
  for (auto _ : state) {
    char* out = txnorm_tn_en_span(kSentence);
    benchmark::DoNotOptimize(out);
    txnorm_string_free(out);
  }
}
BENCHMARK(BM_TxnormTnEnSpan);

// The whole text as one span for the English cascade.
void BM_TxnormTnRulesEn(benchmark::State& state) {
  for (auto _ : state) {
    char* out = txnorm_tn_rules(kSentence, "en");
    benchmark::DoNotOptimize(out);
    txnorm_string_free(out);
  }
}
BENCHMARK(BM_TxnormTnRulesEn);

void BM_TxnormTnEnSpanLongerSentence(benchmark::State& state) {
  for (auto _ : state) {
    char* out = txnorm_tn_en_span(kLongerSentence);
    benchmark::DoNotOptimize(out);
    txnorm_string_free(out);
  }
}
BENCHMARK(BM_TxnormTnEnSpanLongerSentence);

}  // namespace
