#pragma once
// Public entry of the Chatterbox Nano engine for one output capacity: loads
// the assets once and turns a text into 24 kHz samples, logging one timing
// line per call.
//
// Thread-safety: thread-safe; the mutex guards the models field only, loads
// and syntheses run outside it on a snapshot.

#include "speech/tts/chatterbox/ChatterboxNanoSynthesizer.h"

#include <functional>
#include <mutex>
#include <optional>

namespace brannowick {

class ChatterboxNanoManager {
public:
    struct Audio {
        std::vector<float> samples;
        int64_t sampleRate = 24000;
    };
    using Loader = std::function<ChatterboxNanoModels(ChatterboxNanoOutputCapacity, const ProgressHandler&, std::stop_token)>;

    explicit ChatterboxNanoManager(ChatterboxNanoOutputCapacity capacity = ChatterboxNanoOutputCapacity::standard);
    ChatterboxNanoManager(ChatterboxNanoOutputCapacity capacity, Loader loader);

    void initialize(const ProgressHandler& progress = {}, std::stop_token stop = {});
    Audio synthesize(const std::string& text, uint64_t seed = 0, const ChatterboxNanoSettings& settings = {}, std::stop_token stop = {});

    ChatterboxNanoOutputCapacity outputCapacity() const { return capacity_; }

private:
    const ChatterboxNanoOutputCapacity capacity_;
    Loader loader_;
    std::mutex mutex_;
    std::optional<ChatterboxNanoModels> models_;  // guarded by mutex_
};

} // namespace brannowick
