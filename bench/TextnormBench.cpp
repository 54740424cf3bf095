// Text normaliser hot paths: the spoken-to-written span search over a mixed
// English sentence (target: under 20 us per short sentence once the language
// rules are in), and one grammar application.
#include <benchmark/benchmark.h>

#include <string>

#include "textnorm/src/fst/driver/GrammarDriver.h"
#include "textnorm/src/fst/engine/Grammar.h"
#include "textnorm/src/lib/ItnDrivers.h"
#include "textnorm/src/lib/Text.h"
#include "textnorm/src/lib/Tokens.h"
#include "textnorm/tools/testkit/ToyGrammars.h"
#include "txnorm.h"

namespace {

constexpr const char* kMixedSentence =
    "on march fifth at seven thirty pm I paid twenty three dollars and fifty cents "
    "for two point five kilograms of apples, see you at nine";

constexpr const char* kShortSentence = "I paid twenty three dollars at seven thirty pm";

void BM_TxnormItnShortSentence(benchmark::State& state) {
  txnorm_custom_rules_clear();
  for (auto _ : state) {
    char* out = txnorm_itn(kShortSentence);
    benchmark::DoNotOptimize(out);
    txnorm_string_free(out);
  }
}
BENCHMARK(BM_TxnormItnShortSentence)->Unit(benchmark::kMicrosecond);

void BM_TxnormItnMixedSentence(benchmark::State& state) {
  txnorm_custom_rules_clear();
  for (auto _ : state) {
    char* out = txnorm_itn(kMixedSentence);
    benchmark::DoNotOptimize(out);
    txnorm_string_free(out);
  }
}
BENCHMARK(BM_TxnormItnMixedSentence)->Unit(benchmark::kMicrosecond);

void BM_TxnormItnMixedSentenceWith50CustomRules(benchmark::State& state) {
  txnorm_custom_rules_clear();
  for (int i = 0; i < 50; ++i) {
    txnorm_custom_rule_add(("product name " + std::to_string(i)).c_str(), ("Product" + std::to_string(i)).c_str());
  }
  for (auto _ : state) {
    char* out = txnorm_itn(kMixedSentence);
    benchmark::DoNotOptimize(out);
    txnorm_string_free(out);
  }
  txnorm_custom_rules_clear();
}
BENCHMARK(BM_TxnormItnMixedSentenceWith50CustomRules)->Unit(benchmark::kMicrosecond);

// German: a short dictated sentence with an amount and a clock time (target:
// under 20 us), and a longer one with a date, a measure and capitalised nouns.
constexpr const char* kGermanShortSentence = "ich zahle zwanzig euro und fünfzig cent um drei uhr zwanzig";
constexpr const char* kGermanMixedSentence =
    "Am Dritten März Zweitausendvierundzwanzig fuhren wir hundert Kilometer pro Stunde und zahlten "
    "zwei Komma Fünf Millionen Euro für dreihundertfünfundzwanzig Häuser";

void BM_TxnormItnGermanShortSentence(benchmark::State& state) {
  txnorm_custom_rules_clear();
  for (auto _ : state) {
    char* out = txnorm_itn_lang(kGermanShortSentence, "de");
    benchmark::DoNotOptimize(out);
    txnorm_string_free(out);
  }
}
BENCHMARK(BM_TxnormItnGermanShortSentence)->Unit(benchmark::kMicrosecond);

void BM_TxnormItnGermanMixedSentence(benchmark::State& state) {
  txnorm_custom_rules_clear();
  for (auto _ : state) {
    char* out = txnorm_itn_lang(kGermanMixedSentence, "de");
    benchmark::DoNotOptimize(out);
    txnorm_string_free(out);
  }
}
BENCHMARK(BM_TxnormItnGermanMixedSentence)->Unit(benchmark::kMicrosecond);

// The span search against its plain reference on the same sentences and
// cascades, in one run: the difference is what the optimised loop saves,
// without the load of the machine in between.
template <bool kReference>
void span_search(benchmark::State& state, const char* text, bool german) {
  txnorm_custom_rules_clear();
  const auto tokens = txnorm::split_tokens(txnorm::trim(text));
  auto cascade = [german](std::string_view span, std::size_t words) -> std::optional<txnorm::SpanAnswer> {
    if (!german) return txnorm::itn_en_span_cascade(span, words, false, false);
    auto answer = txnorm::itn_cascade_de(span);
    if (!answer) return std::nullopt;
    return txnorm::SpanAnswer{std::move(*answer), 0};
  };
  const auto preference = german ? txnorm::SpanPreference::further_only
                                 : txnorm::SpanPreference::further_or_higher_priority;
  for (auto _ : state) {
    std::string out = kReference
                          ? txnorm::run_span_search_reference(tokens, txnorm::kDefaultMaxSpan, preference, cascade)
                          : txnorm::run_span_search(tokens, txnorm::kDefaultMaxSpan, preference, cascade);
    benchmark::DoNotOptimize(out);
  }
}

void BM_TxnormSpanSearchEnglishShort(benchmark::State& state) { span_search<false>(state, kShortSentence, false); }
BENCHMARK(BM_TxnormSpanSearchEnglishShort)->Unit(benchmark::kMicrosecond);
void BM_TxnormSpanSearchReferenceEnglishShort(benchmark::State& state) {
  span_search<true>(state, kShortSentence, false);
}
BENCHMARK(BM_TxnormSpanSearchReferenceEnglishShort)->Unit(benchmark::kMicrosecond);
void BM_TxnormSpanSearchGermanShort(benchmark::State& state) { span_search<false>(state, kGermanShortSentence, true); }
BENCHMARK(BM_TxnormSpanSearchGermanShort)->Unit(benchmark::kMicrosecond);
void BM_TxnormSpanSearchReferenceGermanShort(benchmark::State& state) {
  span_search<true>(state, kGermanShortSentence, true);
}
BENCHMARK(BM_TxnormSpanSearchReferenceGermanShort)->Unit(benchmark::kMicrosecond);

void BM_FstApplyVerbalizeToken(benchmark::State& state) {
  auto grammar = txnorm::parse_grammar_binary(txnorm::testkit::toy_verbalize_en()).grammar;
  const std::string token = " tokens {  cardinal { integer: \"20231\"  }  } ";
  for (auto _ : state) {
    auto out = txnorm::fst_apply(*grammar, token);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_FstApplyVerbalizeToken)->Unit(benchmark::kMicrosecond);

void BM_FstTnDriverToySentence(benchmark::State& state) {
  auto classify = txnorm::parse_grammar_binary(txnorm::testkit::toy_classify_en()).grammar;
  auto verbalize = txnorm::parse_grammar_binary(txnorm::testkit::toy_verbalize_en()).grammar;
  auto post = txnorm::parse_grammar_binary(txnorm::testkit::toy_postprocess_en()).grammar;
  for (auto _ : state) {
    auto out = txnorm::fst_tn_driver(*classify, *verbalize, post.get(), "Meet at 12:30 , 10 people !", " ");
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_FstTnDriverToySentence)->Unit(benchmark::kMicrosecond);

}  // namespace
