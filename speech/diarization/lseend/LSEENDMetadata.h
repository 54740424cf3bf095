#pragma once
// The configuration an LS-EEND model file carries as JSON (its "config"
// metadata entry): chunking, mel front end, state sizes. Keys may be written
// in camel case or in snake case ("n_mels" reads as nMels).
//
//   auto metadata = LSEENDMetadata::fromJson(configText);  // throws on a missing key
//   int64_t window = metadata.melFrames();
//
// Thread-safety: value type.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>

namespace brannowick {

struct LSEENDMetadata {
    int64_t chunkSize = 0;          // output frames per model call
    float frameDurationSeconds = 0; // seconds per output frame
    int64_t maxSpeakers = 0;        // speaker slots of the output
    int64_t sampleRate = 0;         // Hz
    int64_t maxNspks = 0;           // speaker dimension of the decoder state
    int64_t hopLength = 0;          // mel hop, samples
    int64_t winLength = 0;          // mel window, samples
    int64_t nMels = 0;
    int64_t contextSize = 0;        // mel frames of left context
    int64_t subsampling = 0;        // mel frames per output frame
    int64_t convDelay = 0;          // output frames the convolution lags
    int64_t nUnits = 0;
    int64_t nHeads = 0;
    int64_t encNLayers = 0;
    int64_t decNLayers = 0;
    int64_t convKernelSize = 0;

    // Smallest power of two not below winLength; 0 for winLength below 1.
    int64_t nFFT() const;
    // Mel frames of one model input: (chunkSize - 1) x subsampling + 2 x contextSize + 1.
    int64_t melFrames() const { return (chunkSize - 1) * subsampling + 2 * contextSize + 1; }
    int64_t headDim() const { return nHeads != 0 ? nUnits / nHeads : 0; }

    // Throws nlohmann::json::exception for text that is not JSON, a missing
    // key or a value of the wrong type.
    static LSEENDMetadata fromJson(const std::string& text);
    bool operator==(const LSEENDMetadata&) const = default;
};

// "snake_case_words" -> "snakeCaseWords"; leading and trailing underscores stay.
std::string camelCaseKey(const std::string& key);

void to_json(nlohmann::json& j, const LSEENDMetadata& m);
void from_json(const nlohmann::json& j, LSEENDMetadata& m);

} // namespace brannowick
