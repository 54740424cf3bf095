// Japanese and Chinese spoken-to-written pipelines over short dictated
// sentences, through the C interface (target: under 20 us per short sentence).
#include <benchmark/benchmark.h>

#include "txnorm.h"

namespace {

constexpr const char* kJaShortSentence = "会議は三月五日火曜日の午後三時十五分から二十人で";
constexpr const char* kJaMixedSentence =
    "二千二十四年三月五日金曜日の午後二時半に約三分の一の人が三点一四と言い第三回の参加者は一万二千人でした";
constexpr const char* kZhShortSentence = "我在十二月五日下午三点半花了三百元";
constexpr const char* kZhMixedSentence =
    "我在二〇二四年十二月五日下午三点半花了三百元买了三分之二的股份，第一名的首席执行官有一万二千三百四十五美元";

void run_itn(benchmark::State& state, const char* text, const char* lang) {
  txnorm_custom_rules_clear();
  for (auto _ : state) {
    char* out = txnorm_itn_lang(text, lang);
    benchmark::DoNotOptimize(out);
    txnorm_string_free(out);
  }
}

void BM_TxnormItnJaShortSentence(benchmark::State& state) { run_itn(state, kJaShortSentence, "ja"); }
BENCHMARK(BM_TxnormItnJaShortSentence)->Unit(benchmark::kMicrosecond);

void BM_TxnormItnJaMixedSentence(benchmark::State& state) { run_itn(state, kJaMixedSentence, "ja"); }
BENCHMARK(BM_TxnormItnJaMixedSentence)->Unit(benchmark::kMicrosecond);

void BM_TxnormItnZhShortSentence(benchmark::State& state) { run_itn(state, kZhShortSentence, "zh"); }
BENCHMARK(BM_TxnormItnZhShortSentence)->Unit(benchmark::kMicrosecond);

void BM_TxnormItnZhMixedSentence(benchmark::State& state) { run_itn(state, kZhMixedSentence, "zh"); }
BENCHMARK(BM_TxnormItnZhMixedSentence)->Unit(benchmark::kMicrosecond);

}  // namespace
