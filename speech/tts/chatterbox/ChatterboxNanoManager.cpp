#include "speech/tts/chatterbox/ChatterboxNanoManager.h"

#include "speech/foundation/AppLogger.h"
#include "speech/tts/chatterbox/ChatterboxError.h"
#include "speech/tts/chatterbox/ChatterboxManager.h"

namespace brannowick {

namespace {
const AppLogger& logger() {
    static const AppLogger log("ChatterboxNanoManager");
    return log;
}
} // namespace

ChatterboxNanoManager::ChatterboxNanoManager(ChatterboxNanoOutputCapacity capacity)
    : ChatterboxNanoManager(capacity, [](ChatterboxNanoOutputCapacity c, const ProgressHandler& progress, std::stop_token stop) {
          return ChatterboxNanoModels::load(std::nullopt, c, progress, stop);
      }) {}

ChatterboxNanoManager::ChatterboxNanoManager(ChatterboxNanoOutputCapacity capacity, Loader loader)
    : capacity_(capacity), loader_(std::move(loader)) {}

void ChatterboxNanoManager::initialize(const ProgressHandler& progress, std::stop_token stop) {
    {
        std::lock_guard lock(mutex_);
        if (models_) return;
    }
    auto loaded = loader_(capacity_, progress, stop);
    {
        std::lock_guard lock(mutex_);
        models_ = std::move(loaded);
    }
    logger().info("Chatterbox Nano models ready (" + std::string(rawValue(capacity_)) + " capacity)");
}

ChatterboxNanoManager::Audio ChatterboxNanoManager::synthesize(const std::string& text, uint64_t seed,
                                                               const ChatterboxNanoSettings& settings, std::stop_token stop) {
    bool loaded;
    {
        std::lock_guard lock(mutex_);
        loaded = models_.has_value();
    }
    if (!loaded) initialize({}, stop);
    std::optional<ChatterboxNanoModels> snapshot;
    {
        std::lock_guard lock(mutex_);
        snapshot = models_;
    }
    if (!snapshot) throw ChatterboxError::processingFailed("models unavailable");
    const auto out = ChatterboxNanoSynthesizer(std::move(*snapshot)).synthesize(text, seed, settings, stop);
    logger().info(ChatterboxManager::summary(out.samples.size(), out.tokenCount, out.prefillSeconds, out.decodeSeconds,
                                             out.decodeSteps, out.flowSeconds, out.vocoderSeconds));
    return {out.samples, 24000};
}

} // namespace brannowick
