// End-of-utterance recognizer benchmarks: one 160 ms chunk (an 80 ms shift
// of new audio) through StreamingEouAsrManager::process.
//   fakes: free fake models (caches passed through, coded joint); what is
//     measured is our own cost: conversion, 17 mel frames, the cache
//     hand-over and the decoder's bookkeeping; target under 1 ms;
//   real folder (opt-in, BRANNOWICK_TEST_MODELS_DIR/parakeet-eou-streaming/160ms):
//     the whole chunk with the real models; target under 40 ms, half the
//     80 ms shift.
#include "speech/asr/streaming/StreamingEouAsrManager.h"
#include "speech/asr/streaming/testing/FakeStreamingModels.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <unistd.h>

namespace {

using namespace brannowick;

AudioPCMBuffer shiftOfAudio() {
    auto buffer = AudioPCMBuffer::make(*AudioFormat::make(16000, 1), 1280);
    buffer->setFrameLength(1280);
    for (int k = 0; k < 1280; ++k) buffer->floatChannel(0)[k] = 0.1f * std::sin(0.07f * static_cast<float>(k));
    return std::move(*buffer);
}

void runChunks(benchmark::State& state, StreamingEouAsrManager& asr) {
    const AudioPCMBuffer shift = shiftOfAudio();
    asr.reset();
    asr.process(shift);  // the first chunk needs two shifts
    int chunks = 0;
    for (auto _ : state) {
        asr.process(shift);
        if (++chunks == 500) {  // keep the accumulated lists short
            state.PauseTiming();
            asr.reset();
            asr.process(shift);
            chunks = 0;
            state.ResumeTiming();
        }
    }
}

void BM_EouChunkWithFakes(benchmark::State& state) {
    testing::FakeEouKit kit;
    kit.encoder->passThroughCaches = true;
    kit.encoder->script[3] = {{5}, {6}};
    const auto folder = std::filesystem::temp_directory_path() / ("zorel-eou-bench-" + std::to_string(::getpid()));
    kit.writeFolder(folder);
    StreamingEouAsrManager asr;
    asr.loadModels(folder);
    runChunks(state, asr);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_EouChunkWithFakes)->Unit(benchmark::kMicrosecond);

void BM_EouChunkRealFolder(benchmark::State& state) {
    const char* root = std::getenv("BRANNOWICK_TEST_MODELS_DIR");
    const auto folder = root ? std::filesystem::path(root) / "parakeet-eou-streaming" / "160ms" : std::filesystem::path();
    if (!root || !std::filesystem::exists(folder / "streaming_encoder.mlmodelc")) {
        state.SkipWithError("BRANNOWICK_TEST_MODELS_DIR has no parakeet-eou-streaming/160ms folder");
        return;
    }
    StreamingEouAsrManager asr;
    asr.loadModels(folder);
    runChunks(state, asr);
}
BENCHMARK(BM_EouChunkRealFolder)->Unit(benchmark::kMillisecond);

} // namespace
