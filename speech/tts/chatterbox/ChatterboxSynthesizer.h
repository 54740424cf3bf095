#pragma once
// One text in one language to 24 kHz speech with the multilingual Chatterbox
// engine: prefill over the voice conditioning and the text, a stateful decode
// loop under classifier-free guidance with the alignment analyzer steering the
// end, then the flow model and the HiFT vocoder. Every random number comes
// from one SplitMix64 stream seeded by the caller, so equal arguments give
// bit-identical audio.
//
// Thread-safety: the models are only read; each call has its own state, so
// calls may run concurrently. A call checks `stop` at every step.

#include "speech/tts/SynthesisCancelled.h"
#include "speech/tts/chatterbox/ChatterboxConstants.h"
#include "speech/tts/chatterbox/ChatterboxModels.h"
#include "speech/tts/chatterbox/ChatterboxPipeline.h"
#include "speech/tts/chatterbox/ChatterboxSampling.h"

#include <cstdint>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace brannowick {

// The sampling settings of one multilingual synthesis (stock values by default).
struct ChatterboxSettings {
    float cfgWeight = ChatterboxConstants::cfgWeight;
    float temperature = ChatterboxConstants::temperature;
    float repetitionPenalty = ChatterboxConstants::repetitionPenalty;
    float minP = ChatterboxConstants::minP;
    float topP = ChatterboxConstants::topP;
};

class ChatterboxSynthesizer {
public:
    struct Output {
        std::vector<float> samples;  // mono, 24 kHz
        int64_t tokenCount = 0;      // speech tokens handed to the flow model
        double prefillSeconds = 0;
        double decodeSeconds = 0;
        int64_t decodeSteps = 0;     // tokens sampled, the stop token included
        double flowSeconds = 0;
        double vocoderSeconds = 0;
    };

    using Settings = ChatterboxSettings;

    explicit ChatterboxSynthesizer(ChatterboxModels models) : models_(std::move(models)) {}

    // Throws ChatterboxError (unsupportedLanguage, textTooLong,
    // generationTooLong, processingFailed), the runtime's errors, and
    // OperationCancelled when `stop` is requested.
    Output synthesize(const std::string& text, const std::string& language, uint64_t seed, const Settings& settings = {},
                      std::stop_token stop = {}) const;

    static int64_t sampleToken(std::span<float> logits, std::span<const int64_t> previous, SplitMix64& rng, float temperature,
                               float repetitionPenalty, float minP, float topP) {
        return ChatterboxSampling::sampleMultilingual(logits, previous, rng, temperature, repetitionPenalty, minP, topP);
    }
    static std::vector<float> readFloats(const ml::MultiArray& array) { return ChatterboxPipeline::readFloats(array); }
    static void writeFloat16(const ml::MultiArray& array, std::span<const float> values) {
        ChatterboxPipeline::writeFloat16(array, values);
    }

private:
    ChatterboxModels models_;
};

} // namespace brannowick
