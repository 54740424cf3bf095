#pragma once
// One chunk of Inflect phoneme tokens to 24 kHz samples: the encoder gives
// per-token latent means, log deviations and log durations; durations are
// rounded up to whole frames, the statistics repeated over them and a latent
// drawn with seeded Gaussian noise; the smallest bucket's synthesizer turns it
// into audio, trimmed, faded at both ends and clamped.
//
// Thread-safety: holds no state; the store serialises its own loading.

#include "speech/tts/inflect/InflectModelStore.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace brannowick {

class InflectSynthesizer {
public:
    InflectSynthesizer(std::shared_ptr<InflectModelStore> store, InflectVariant variant) : store_(std::move(store)), variant_(variant) {}

    // tokens: 1…512 ids. noiseScale and speed: positive finite speeds only.
    std::vector<float> synthesize(const std::vector<int32_t>& tokens, float noiseScale, float speed, uint64_t noiseSeed) const;

    // The Gaussian stream of one chunk: pairs from SplitMix64 through Box–Muller.
    class Noise {
    public:
        explicit Noise(uint64_t seed);
        float next();

    private:
        uint64_t state_;
        float pending_ = 0.0f;
        bool hasPending_ = false;
    };

    // Fade over min(L/2, 120) samples at each end, then clamp (NaN to -1).
    static void finish(std::vector<float>& audio);

private:
    std::shared_ptr<InflectModelStore> store_;
    InflectVariant variant_;
};

} // namespace brannowick
