#pragma once
// SplitMix64, the generator every random draw of one synthesis call consumes
// in a fixed order. Draw k (counting from 1) depends only on seed + k·γ, so a
// long run of draws can be filled in parallel and stay bit-identical.
//
// Thread-safety: a value type; one call owns its state.

#include <cstdint>

namespace brannowick {

struct SplitMix64 {
    static constexpr uint64_t gamma = 0x9E3779B97F4A7C15ull;

    uint64_t state = 0;

    static constexpr uint64_t mix(uint64_t z) {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // The k-th output after `seed` (k ≥ 1), without stepping through the others.
    static constexpr uint64_t at(uint64_t seed, uint64_t k) { return mix(seed + k * gamma); }

    uint64_t next() {
        state += gamma;
        return mix(state);
    }
    // Uniform in [0, 1): the top 53 bits over 2^53, as a double.
    static double unit(uint64_t z) { return static_cast<double>(z >> 11) / 9007199254740992.0; }
    double nextDouble() { return unit(next()); }
    // The same draw narrowed to a 32-bit float.
    float nextFloat() { return static_cast<float>(nextDouble()); }
};

} // namespace brannowick
