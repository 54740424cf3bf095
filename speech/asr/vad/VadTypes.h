#pragma once
// The values of the Silero voice-activity detector: its configuration, the
// recurrent state carried from one 4096-sample chunk to the next, and the
// result of one chunk.
//
// Thread-safety: plain value types.

#include "speech/foundation/ml/ModelConfiguration.h"

#include <vector>

namespace brannowick {

struct VadConfig {
    // A chunk is voice-active when its probability is at least this; also the
    // speech threshold of segmentation and streaming unless a negative
    // threshold is configured.
    float defaultThreshold = 0.85f;
    // Carried with the configuration; changes nothing.
    bool debugMode = false;
    ml::ComputeUnits computeUnits = ml::ComputeUnits::cpuAndNeuralEngine;

    static VadConfig defaultConfig() { return {}; }
};

// What the model needs of the previous chunk. Every pass over a recording
// and every new stream starts from initial().
struct VadState {
    static constexpr int stateLength = 128;  // values of each recurrent state
    static constexpr int contextLength = 64; // samples

    std::vector<float> hiddenState; // 128 values
    std::vector<float> cellState;   // 128 values
    std::vector<float> context;     // last 64 samples of the previous chunk as the model saw it

    static VadState initial() {
        return {std::vector<float>(stateLength, 0.0f), std::vector<float>(stateLength, 0.0f),
                std::vector<float>(contextLength, 0.0f)};
    }
    bool operator==(const VadState&) const = default;
};

struct VadResult {
    float probability = 0;       // the model's speech probability for the chunk
    bool isVoiceActive = false;  // probability >= the configuration's threshold
    double processingTime = 0;   // wall-clock seconds the chunk took
    VadState outputState;        // to feed with the next chunk
};

} // namespace brannowick
