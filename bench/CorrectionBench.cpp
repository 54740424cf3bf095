// The local correction chain of one dictation: filler removal, spoken
// self-corrections, number words and the dictionary pass (500 entries) of
// CorrectionPipelineV2::apply, then the casual style, on a 200-word
// transcript. Target: under 1 ms for the whole chain. The number converter is
// also measured alone on the same text.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "processing/CorrectionPipelineV2.h"
#include "processing/LocalStyleFormatter.h"
#include "processing/NumberWordDigitConverter.h"
#include "processing/SelfCorrectionResolver.h"
#include "processing/TranscriptCleanup.h"

namespace {

using namespace zorel;

// About 200 words: fillers, number words, misheard forms and plain words.
std::string transcript() {
  const std::string block =
      "Um, so we deployed twenty five pods with cube control yesterday, uh, and the cluster kept about "
      "three hundred and forty requests per second. I think we need nine one one alerts when latency goes "
      "above two thousand milliseconds, hmm, for the cooper netties nodes in the west region. ";
  std::string s;
  for (int k = 0; k < 5; ++k) s += block;
  return s;
}

struct Fixture {
  platform::NotificationCenter center{[](std::function<void()>) {}, [] { return true; }};
  std::shared_ptr<FakePostProcessingDictionary> dictionary = std::make_shared<FakePostProcessingDictionary>();
  std::unique_ptr<DictionaryPostProcessor> post;
  std::unique_ptr<CorrectionPipelineV2> pipeline;
  Fixture() {
    for (int k = 0; k < 498; ++k)
      dictionary->addEntry("e" + std::to_string(k), "Term" + std::to_string(k), k % 3 ? "manual" : "auto",
                           {"misheard term " + std::to_string(k), "termx" + std::to_string(k)});
    dictionary->addEntry("k", "kubectl", "manual", {"cube control"});
    dictionary->addEntry("ks", "Kubernetes", "manual", {"cooper netties"});
    post = std::make_unique<DictionaryPostProcessor>(dictionary, [] { return true; }, center);
    pipeline = std::make_unique<CorrectionPipelineV2>(CorrectionPipelineV2::Environment{{}, {}, {}, nullptr, post.get()});
    LocalStyleFormatter::setMainThreadCheck([] { return true; });
  }
};

void BM_CorrectionChainThenCasualStyle(benchmark::State& state) {
  Fixture f;
  const std::string text = transcript();
  const CorrectionPipelineV2::ContextEvidence evidence{};
  for (auto _ : state) {
    auto applied = f.pipeline->apply(text, std::nullopt, evidence, CorrectionPipelineV2::kLocalLabel);
    auto styled = LocalStyleFormatter::format(applied.text, WritingStyle::casual, {});
    benchmark::DoNotOptimize(styled);
  }
}
BENCHMARK(BM_CorrectionChainThenCasualStyle)->Unit(benchmark::kMicrosecond);

void BM_NumberWordDigitConverter(benchmark::State& state) {
  const std::string text = transcript();
  const std::vector<std::string> protectedTerms{"kubectl", "Kubernetes", "cube control", "cooper netties"};
  for (auto _ : state) benchmark::DoNotOptimize(NumberWordDigitConverter::convert(text, protectedTerms));
}
BENCHMARK(BM_NumberWordDigitConverter)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {
// Each pass of the chain alone, to see where the time goes.
void BM_Pass(benchmark::State& state) {
  Fixture f;
  const std::string text = transcript();
  const std::string afterFillers = zorel::TranscriptCleanup::removeFillers(text);
  const auto terms = f.post->protectedTerms();
  for (auto _ : state) {
    switch (state.range(0)) {
      case 0: benchmark::DoNotOptimize(zorel::TranscriptCleanup::removeFillers(text)); break;
      case 1: benchmark::DoNotOptimize(zorel::SelfCorrectionResolver::resolve(afterFillers)); break;
      case 2: benchmark::DoNotOptimize(f.post->protectedTerms()); break;
      case 3: benchmark::DoNotOptimize(zorel::NumberWordDigitConverter::convert(afterFillers, terms)); break;
      case 4: benchmark::DoNotOptimize(f.post->apply(afterFillers, std::nullopt, std::nullopt, true, true, true)); break;
      case 5: benchmark::DoNotOptimize(zorel::LocalStyleFormatter::format(afterFillers, zorel::WritingStyle::casual, {})); break;
    }
  }
}
BENCHMARK(BM_Pass)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
}  // namespace
