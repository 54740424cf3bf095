// The text normaliser's span search on long texts through the C interface.
// Targets: a 4,000-word text with the largest span (4,294,967,295) under
// 50 ms, and 1 MB of text under 1 s, in both directions; time grows linearly
// with the text (compare the word counts).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "txnorm.h"

namespace {

constexpr std::uint32_t kLargestSpan = 0xFFFFFFFFu;

// The words of `sentence` repeated to `words` words.
std::string repeated(const char* sentence, std::size_t words) {
  std::istringstream in(sentence);
  std::vector<std::string> pool;
  for (std::string w; in >> w;) pool.push_back(w);
  std::string out;
  for (std::size_t k = 0; k < words; ++k) {
    if (k) out += ' ';
    out += pool[k % pool.size()];
  }
  return out;
}

// Dictated English with amounts, times, dates and measures.
std::string spoken_text(std::size_t words) {
  return repeated(
      "on march fifth at seven thirty pm I paid twenty three dollars and fifty cents for two point five "
      "kilograms of apples and then we walked home talking about the weather and the second half of the game",
      words);
}

std::string written_text(std::size_t words) {
  return repeated(
      "On 5 March at 7:30 pm I paid $23.50 for 2.5 kg of apples, then we walked home talking about the "
      "weather and the 2nd half of the game at 10 Downing St.",
      words);
}

// One megabyte of text.
std::string megabyte(const std::string& unit) {
  std::string out;
  while (out.size() < (std::size_t{1} << 20)) out += unit;
  return out;
}

void run(benchmark::State& state, const std::string& text, char* (*call)(const std::string&)) {
  txnorm_custom_rules_clear();
  for (auto _ : state) {
    char* out = call(text);
    benchmark::DoNotOptimize(out);
    txnorm_string_free(out);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}

char* itn_largest(const std::string& t) { return txnorm_itn_with_options(t.c_str(), 0, kLargestSpan, 0); }
char* itn_default(const std::string& t) { return txnorm_itn(t.c_str()); }
char* tn_largest(const std::string& t) { return txnorm_tn_rules_with_span(t.c_str(), "en", kLargestSpan); }
char* tn_default(const std::string& t) { return txnorm_tn_rules_span(t.c_str(), "en"); }

void BM_ItnLargestSpan(benchmark::State& state) {
  run(state, spoken_text(static_cast<std::size_t>(state.range(0))), itn_largest);
}
BENCHMARK(BM_ItnLargestSpan)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_TnRulesLargestSpan(benchmark::State& state) {
  run(state, written_text(static_cast<std::size_t>(state.range(0))), tn_largest);
}
BENCHMARK(BM_TnRulesLargestSpan)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_ItnMegabyteOfA(benchmark::State& state) { run(state, megabyte("a "), itn_default); }
BENCHMARK(BM_ItnMegabyteOfA)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ItnMegabyteOfALargestSpan(benchmark::State& state) { run(state, megabyte("a "), itn_largest); }
BENCHMARK(BM_ItnMegabyteOfALargestSpan)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ItnMegabyteOfSpeech(benchmark::State& state) { run(state, megabyte(spoken_text(40) + " "), itn_default); }
BENCHMARK(BM_ItnMegabyteOfSpeech)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TnRulesMegabyteOfA(benchmark::State& state) { run(state, megabyte("a "), tn_default); }
BENCHMARK(BM_TnRulesMegabyteOfA)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TnRulesMegabyteOfText(benchmark::State& state) { run(state, megabyte(written_text(30) + " "), tn_default); }
BENCHMARK(BM_TnRulesMegabyteOfText)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
