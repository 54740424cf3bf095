#pragma once
// Public entry of the multilingual Chatterbox engine: loads the models once
// (on request or on first use) and runs one synthesis per call, logging a
// one-line timing summary.
//
//   ChatterboxManager manager;
//   auto audio = manager.synthesize("Bonjour tout le monde", "fr", 42);
//
// Thread-safety: thread-safe. The mutex guards the models field only; loads
// and syntheses run outside it on a snapshot, so calls may overlap (two first
// calls may both load; the later store wins).

#include "speech/tts/chatterbox/ChatterboxSynthesizer.h"

#include <functional>
#include <mutex>
#include <optional>

namespace brannowick {

class ChatterboxManager {
public:
    struct Audio {
        std::vector<float> samples;
        int64_t sampleRate = 24000;
    };
    using Loader = std::function<ChatterboxModels(const ProgressHandler&, std::stop_token)>;

    // Default loader: ChatterboxModels::load under ttsModelsDirectory().
    ChatterboxManager();
    explicit ChatterboxManager(Loader loader);

    void initialize(const ProgressHandler& progress = {}, std::stop_token stop = {});
    Audio synthesize(const std::string& text, const std::string& language = ChatterboxConstants::defaultLanguage,
                     uint64_t seed = 0, const ChatterboxSynthesizer::Settings& settings = {}, std::stop_token stop = {});

    // "Synthesized 2.00s (50 tokens): prefill 123ms, decode 49.0ms/token, flow 200ms, vocoder 300ms".
    static std::string summary(std::size_t sampleCount, int64_t tokenCount, double prefillSeconds, double decodeSeconds,
                               int64_t decodeSteps, double flowSeconds, double vocoderSeconds);

private:
    Loader loader_;
    std::mutex mutex_;
    std::optional<ChatterboxModels> models_;  // guarded by mutex_
};

} // namespace brannowick
