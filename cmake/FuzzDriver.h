// The driver shared by the fuzz targets. A target defines
// LLVMFuzzerTestOneInput and calls zorel::fuzz::runDriver from main. Built
// with -fsanitize=fuzzer (define ZOREL_LIBFUZZER) a target is a libFuzzer
// target and main is left out; otherwise the driver
//   1. replays every file of the target's corpus folder: inputs that once
//      found a fault, kept as regression fixtures;
//   2. mutates the seeds and the corpus at random for a time budget
//      (`--seconds N`, 3 by default), which CI runs as a test.
// A finding (a sanitizer report, an exception the target does not expect, an
// abort) writes the input that caused it to "<target>-finding-<hash>" in the
// working folder, for the corpus.
//
//   int main(int argc, char** argv) { return zorel::fuzz::runDriver(argc, argv, {"name", seeds(), tokens}); }
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace zorel::fuzz {

struct Target {
  std::string name;
  std::vector<std::string> seeds;
  // Pieces the mutator inserts: the syntax of the input format.
  std::vector<std::string> tokens;
  // Bytes 0..headerBytes-1 of an input select what the target does: the
  // mutator leaves them alone half of the time.
  std::size_t headerBytes = 0;
  // Mutated inputs are cut to this size, so each run stays short.
  std::size_t maxBytes = 64 * 1024;
};

namespace detail {

inline std::string& current() {
  static std::string input;
  return input;
}
inline std::string& targetName() {
  static std::string name;
  return name;
}

inline void saveFinding() {
  const std::string& input = current();
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : input) h = (h ^ c) * 1099511628211ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  const std::string file = targetName() + "-finding-" + hex;
  if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
    std::fwrite(input.data(), 1, input.size(), f);
    std::fclose(f);
    std::fprintf(stderr, "fuzz: the input of this finding is in %s; add it to the corpus once fixed\n", file.c_str());
  }
}

inline void run(const std::string& input) {
  current() = input;
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

inline std::string mutate(std::string in, const Target& target, std::mt19937_64& rng) {
  const std::size_t keep = (rng() & 1) ? std::min(target.headerBytes, in.size()) : 0;
  const int rounds = 1 + static_cast<int>(rng() % 8);
  for (int r = 0; r < rounds; ++r) {
    if (in.size() <= keep) {
      in += static_cast<char>(rng());
      continue;
    }
    const std::size_t span = in.size() - keep;
    const std::size_t at = keep + rng() % span;
    switch (rng() % 7) {
      case 0: in[at] = static_cast<char>(rng()); break;
      case 1: in.erase(at, 1 + rng() % 16); break;
      case 2:
        if (!target.tokens.empty()) in.insert(at, target.tokens[rng() % target.tokens.size()]);
        break;
      case 3: in.resize(keep + rng() % span); break;
      case 4: in.insert(at, in.substr(keep + rng() % span, 1 + rng() % 32)); break;
      case 5: {
        // Repeat a piece: nesting, long runs of one token.
        const std::string piece = in.substr(at, 1 + rng() % 4);
        std::string run;
        for (std::size_t n = 1 + rng() % 200; n > 0; --n) run += piece;
        in.insert(at, run);
        break;
      }
      default: in[at] = static_cast<char>(in[at] ^ (1 << (rng() % 8)));
    }
  }
  if (in.size() > target.maxBytes) in.resize(target.maxBytes);
  return in;
}

}  // namespace detail

inline int runDriver(int argc, char** argv, const Target& target) {
  double seconds = 3;
  std::filesystem::path corpus;
  for (int k = 1; k + 1 < argc; ++k) {
    const std::string a = argv[k];
    if (a == "--seconds") seconds = std::strtod(argv[k + 1], nullptr);
    if (a == "--corpus") corpus = argv[k + 1];
  }
  detail::targetName() = target.name;
  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(detail::saveFinding);
  std::set_terminate([] {
    detail::saveFinding();
    std::abort();
  });
  std::vector<std::string> pool = target.seeds;
  std::size_t replayed = 0;
  std::error_code ec;
  if (!corpus.empty() && std::filesystem::is_directory(corpus, ec)) {
    for (const auto& entry : std::filesystem::directory_iterator(corpus, ec)) {
      std::ifstream in(entry.path(), std::ios::binary);
      pool.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      ++replayed;
    }
  }
  for (const auto& input : pool) detail::run(input);
  std::mt19937_64 rng(20261217);
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  long runs = 0;
  while (std::chrono::steady_clock::now() < end && !pool.empty()) {
    detail::run(detail::mutate(pool[rng() % pool.size()], target, rng));
    ++runs;
  }
  std::cout << target.name << ": " << replayed << " corpus inputs replayed, " << runs << " mutations without a finding\n";
  return 0;
}

}  // namespace zorel::fuzz
