// Host work of the Chatterbox engines around their models: embeddings, the
// cache hand-over to the decode state (30 × 2 × 2,097,152 half floats for the
// multilingual engine), guidance, the alignment analyzer, sampling over 8194
// scores per token, the flow and vocoder inputs with their 8.6 million noise
// draws, and the fade. The models are free fakes answering with pre-made
// outputs, so what is timed is the package's own work.
// Target: under 150 ms per call plus 0.3 ms per generated token.
#include "speech/tts/chatterbox/ChatterboxNanoSynthesizer.h"
#include "speech/tts/chatterbox/ChatterboxSynthesizer.h"
#include "speech/tts/chatterbox/tests/ChatterboxEngineFixture.h"

#include <benchmark/benchmark.h>

using namespace brannowick;
using namespace brannowick::testing;

namespace {

std::vector<int64_t> alternating(int64_t count) {
    std::vector<int64_t> v;
    for (int64_t k = 0; k < count; ++k) v.push_back(k % 2 ? 21 : 20);
    return v;
}

void BM_ChatterboxMultilingualHostWork(benchmark::State& state) {
    auto script = std::make_shared<EngineScript>();
    script->tokens = alternating(state.range(0));
    const ChatterboxSynthesizer synth(multilingualEngine(script));
    for (auto _ : state) {
        script->decodeCalls = 0;
        benchmark::DoNotOptimize(synth.synthesize("a", "en", 1).samples.data());
    }
    state.counters["tokens"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_ChatterboxMultilingualHostWork)->Arg(25)->Arg(250)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChatterboxNanoHostWork(benchmark::State& state) {
    auto script = std::make_shared<EngineScript>();
    script->tokens = alternating(state.range(0));
    const ChatterboxNanoSynthesizer synth(nanoEngine(script));
    for (auto _ : state) {
        script->decodeCalls = 0;
        benchmark::DoNotOptimize(synth.synthesize("a", 1).samples.data());
    }
    state.counters["tokens"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_ChatterboxNanoHostWork)->Arg(25)->Arg(250)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
