// The error-report scrubber on a 4 KB message: every error that leaves the
// machine passes through it on the logging thread. Target: under 1 ms per
// message (an error burst must not stall its caller).
#include "diagnostics/SentryService.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// About 4 KB of log-like text with a few of everything the scrubber removes.
std::string makeMessage() {
    const std::string line =
        "[ASRService] model load failed at /home/alice/.cache/zorel/models/parakeet/encoder.bin "
        "for jane.doe@example.com with Authorization: Bearer abc.def-ghi_123 and sk-abcdefghijklmnop; ";
    std::string text;
    while (text.size() < 4096) text += line;
    text.resize(4096);
    return text;
}

// The same size with nothing to replace: the cost of the scan alone.
std::string makeCleanMessage() {
    const std::string line = "[ASRService] model load failed: the encoder output shape was unexpected. ";
    std::string text;
    while (text.size() < 4096) text += line;
    text.resize(4096);
    return text;
}

void BM_Scrub4KBWithSecrets(benchmark::State& state) {
    const std::string message = makeMessage();
    for (auto _ : state) benchmark::DoNotOptimize(zorel::SentryService::scrub(message));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(message.size()));
}
BENCHMARK(BM_Scrub4KBWithSecrets);

void BM_Scrub4KBClean(benchmark::State& state) {
    const std::string message = makeCleanMessage();
    for (auto _ : state) benchmark::DoNotOptimize(zorel::SentryService::scrub(message));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(message.size()));
}
BENCHMARK(BM_Scrub4KBClean);

}  // namespace
