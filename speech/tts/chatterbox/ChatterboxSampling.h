#pragma once
// Next-token draws of the two Chatterbox engines from one logits row. Both
// change the logits in place and advance the generator by exactly one step.
//
// Thread-safety: pure apart from the caller's logits and generator.

#include "speech/tts/chatterbox/SplitMix64.h"

#include <cstdint>
#include <span>
#include <vector>

namespace brannowick::ChatterboxSampling {

// Multilingual: repetition penalty, temperature (floor 1e-6), softmax, min-p,
// top-p, then the draw. previous: ids sampled so far (each within logits).
int64_t sampleMultilingual(std::span<float> logits, std::span<const int64_t> previous, SplitMix64& rng, float temperature,
                           float repetitionPenalty, float minP, float topP);

// Nano: temperature (only when > 0), top-k, top-p on logits, repetition
// penalty on finite logits, then the draw over unnormalised weights.
int64_t sampleNano(std::span<float> logits, std::span<const int64_t> previous, int64_t topK, SplitMix64& rng,
                   float temperature, float topP, float repetitionPenalty);

} // namespace brannowick::ChatterboxSampling
