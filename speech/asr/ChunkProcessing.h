#pragma once
// How the recognizer hands audio longer than one model pass (or any
// disk-backed file) to the chunked transcriber: it cuts the recording into
// overlapping chunks, runs the manager's single pass on each and merges the
// tokens. The manager owns one implementation, set with
// AsrManager::setChunkProcessing; tests install a fake.
//
// Thread-safety: implementations must allow calls from several managers at once.

#include "speech/asr/ASRResult.h"
#include "speech/asr/Language.h"
#include "speech/foundation/AudioSampleSource.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>

namespace brannowick {

class AsrManager;

struct ChunkProcessorRequest {
    const AudioSampleSource& sampleSource;  // 16 kHz mono samples of the whole recording
    int64_t totalSamples = 0;
    double overlapSeconds = 2.0;
    int melContextSamples = 1280;
    int noMelWarmupPrefixFrames = 0;
};

class ChunkProcessing {
public:
    virtual ~ChunkProcessing() = default;
    // The whole recording's result. `progress` receives fractions as chunks
    // complete; `manager` is the calling manager (worker 0 of a pool).
    virtual ASRResult process(const ChunkProcessorRequest& request, AsrManager& manager,
                              std::chrono::steady_clock::time_point startTime, std::optional<Language> language,
                              const std::function<void(double)>& progress, std::stop_token stop) = 0;
};

} // namespace brannowick
