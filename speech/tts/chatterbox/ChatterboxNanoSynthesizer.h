#pragma once
// One text to 24 kHz speech with the Chatterbox Nano engine: prefill over the
// voice conditioning and the text, a stateful decode loop with top-k/top-p
// sampling (the generation budget enforced as it runs), three silence codes,
// then the mean-flow model and the HiFT vocoder. Equal seeds and arguments
// give bit-identical audio.
//
// Thread-safety: the models are only read; each call has its own state.

#include "speech/tts/chatterbox/ChatterboxNanoConstants.h"
#include "speech/tts/chatterbox/ChatterboxNanoModels.h"
#include "speech/tts/chatterbox/ChatterboxSampling.h"

#include <cstdint>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace brannowick {

struct ChatterboxNanoSettings {
    float temperature = ChatterboxNanoConstants::temperature;
    int64_t topK = ChatterboxNanoConstants::topK;
    float topP = ChatterboxNanoConstants::topP;
    float repetitionPenalty = ChatterboxNanoConstants::repetitionPenalty;
};

class ChatterboxNanoSynthesizer {
public:
    struct Output {
        std::vector<float> samples;
        int64_t tokenCount = 0;  // generated codes plus the three silence codes
        double prefillSeconds = 0;
        double decodeSeconds = 0;
        int64_t decodeSteps = 0;
        double flowSeconds = 0;
        double vocoderSeconds = 0;
    };
    using Settings = ChatterboxNanoSettings;

    explicit ChatterboxNanoSynthesizer(ChatterboxNanoModels models) : models_(std::move(models)) {}

    // Throws ChatterboxError (textTooLong, generationTooLong, processingFailed),
    // the runtime's errors, and SynthesisCancelled when `stop` is requested.
    Output synthesize(const std::string& text, uint64_t seed, const Settings& settings = {}, std::stop_token stop = {}) const;

    static int64_t sampleToken(std::span<float> logits, std::span<const int64_t> previous, int64_t topK, SplitMix64& rng,
                               float temperature, float topP, float repetitionPenalty) {
        return ChatterboxSampling::sampleNano(logits, previous, topK, rng, temperature, topP, repetitionPenalty);
    }

private:
    ChatterboxNanoModels models_;
};

} // namespace brannowick
