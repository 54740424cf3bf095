// Fuzz target of the synthesis front end's readers of downloaded files. Built
// with -fsanitize=fuzzer (define BRANNOWICK_LIBFUZZER) it is a libFuzzer
// target; otherwise a small driver mutates seed inputs at random for a time
// budget (`--seconds N`), which CI runs as a test. The first byte picks the
// reader; any exception other than the reader's own error, or a sanitizer
// report, is a finding.
#include "speech/tts/testing/ModelFileWriters.h"
#include "speech/tts/tools/TtsReaderFuzzTargets.h"

#include <chrono>
#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto& targets = brannowick::fuzz::readerTargets();
    targets[data[0] % targets.size()].run(bytes);
    return 0;
}

#ifndef BRANNOWICK_LIBFUZZER
namespace {

std::string mutate(std::string in, std::mt19937_64& rng) {
    std::uniform_int_distribution<int> op(0, 4);
    const int rounds = 1 + static_cast<int>(rng() % 8);
    for (int r = 0; r < rounds && in.size() > 1; ++r) {
        const std::size_t at = 1 + rng() % (in.size() - 1);
        switch (op(rng)) {
        case 0: in[at] = static_cast<char>(rng()); break;
        case 1: in.erase(at, 1 + rng() % 16); break;
        case 2: in.insert(at, brannowick::testing::protoVarint(rng() >> (rng() % 64))); break;
        case 3: in.resize(std::max<std::size_t>(1, rng() % in.size())); break;
        default: {
            // Overwrite an aligned 64-bit field (lengths, offsets, counts).
            const std::size_t field = 1 + (rng() % std::max<std::size_t>(1, (in.size() - 1) / 8)) * 8;
            const uint64_t v = rng() >> (rng() % 64);
            for (std::size_t k = 0; k < 8 && field + k < in.size(); ++k) in[field + k] = static_cast<char>(v >> (8 * k));
        }
        }
    }
    return in;
}

} // namespace

int main(int argc, char** argv) {
    double seconds = 3;
    for (int k = 1; k + 1 < argc; ++k)
        if (std::string(argv[k]) == "--seconds") seconds = std::stod(argv[k + 1]);
    std::mt19937_64 rng(20261218);
    std::vector<std::string> corpus;
    const auto& targets = brannowick::fuzz::readerTargets();
    for (std::size_t t = 0; t < targets.size(); ++t) {
        // Every seed must read cleanly, or the mutations would only exercise the error paths.
        if (!targets[t].accepts(targets[t].seed)) {
            std::cerr << "the seed of " << targets[t].name << " does not read\n";
            return 1;
        }
        corpus.push_back(std::string(1, static_cast<char>(t)) + targets[t].seed);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    long runs = 0;
    for (const auto& s : corpus) LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    while (std::chrono::steady_clock::now() < end) {
        const std::string input = mutate(corpus[rng() % corpus.size()], rng);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        ++runs;
    }
    std::cout << runs << " inputs\n";
    return 0;
}
#endif
