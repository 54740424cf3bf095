#pragma once
// Light filters for synthesised speech, in place on mono 32-bit float
// samples: a one-pole high-pass, a one-pole low-pass, a high-shelf biquad and
// the chain of the three at fixed corners. Every operation keeps the length.
//
// Thread-safety: stateless; callers keep one sample list to one filter at a time.

#include <vector>

namespace brannowick::AudioPostProcessor {

// High-pass at 80 Hz; a shelf at 6 kHz when shelfGainDb is below 0; a
// low-pass at 10 kHz when lowPassEnabled.
void process(std::vector<float>& samples, bool lowPassEnabled, float sampleRate, float shelfGainDb);
void highPass(std::vector<float>& samples, float sampleRate, float cutoff);
void lowPass(std::vector<float>& samples, float sampleRate, float cutoff);
void highShelf(std::vector<float>& samples, float sampleRate, float frequency, float gainDb);

} // namespace brannowick::AudioPostProcessor
