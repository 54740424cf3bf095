#include "speech/tts/chatterbox/ChatterboxManager.h"

#include "speech/foundation/AppLogger.h"
#include "speech/tts/chatterbox/ChatterboxError.h"

#include <cstdio>

namespace brannowick {

namespace {
const AppLogger& logger() {
    static const AppLogger log("ChatterboxManager");
    return log;
}
} // namespace

ChatterboxManager::ChatterboxManager()
    : ChatterboxManager([](const ProgressHandler& progress, std::stop_token stop) {
          return ChatterboxModels::load(std::nullopt, progress, stop);
      }) {}

ChatterboxManager::ChatterboxManager(Loader loader) : loader_(std::move(loader)) {}

void ChatterboxManager::initialize(const ProgressHandler& progress, std::stop_token stop) {
    {
        std::lock_guard lock(mutex_);
        if (models_) return;
    }
    auto loaded = loader_(progress, stop);
    {
        std::lock_guard lock(mutex_);
        models_ = std::move(loaded);
    }
    logger().info("Chatterbox Multilingual models ready");
}

std::string ChatterboxManager::summary(std::size_t sampleCount, int64_t tokenCount, double prefillSeconds, double decodeSeconds,
                                       int64_t decodeSteps, double flowSeconds, double vocoderSeconds) {
    auto ms = [](double seconds) { return std::to_string(static_cast<int64_t>(seconds * 1000.0)); };
    char duration[32], perToken[32];
    std::snprintf(duration, sizeof duration, "%.2f", static_cast<double>(sampleCount) / 24000.0);
    std::snprintf(perToken, sizeof perToken, "%.1f", decodeSeconds * 1000.0 / static_cast<double>(std::max<int64_t>(decodeSteps, 1)));
    return std::string("Synthesized ") + duration + "s (" + std::to_string(tokenCount) + " tokens): prefill " + ms(prefillSeconds) +
           "ms, decode " + perToken + "ms/token, flow " + ms(flowSeconds) + "ms, vocoder " + ms(vocoderSeconds) + "ms";
}

ChatterboxManager::Audio ChatterboxManager::synthesize(const std::string& text, const std::string& language, uint64_t seed,
                                                       const ChatterboxSynthesizer::Settings& settings, std::stop_token stop) {
    bool loaded;
    {
        std::lock_guard lock(mutex_);
        loaded = models_.has_value();
    }
    if (!loaded) initialize({}, stop);
    std::optional<ChatterboxModels> snapshot;
    {
        std::lock_guard lock(mutex_);
        snapshot = models_;
    }
    if (!snapshot) throw ChatterboxError::processingFailed("models unavailable");
    const auto out = ChatterboxSynthesizer(std::move(*snapshot)).synthesize(text, language, seed, settings, stop);
    logger().info(summary(out.samples.size(), out.tokenCount, out.prefillSeconds, out.decodeSeconds, out.decodeSteps,
                          out.flowSeconds, out.vocoderSeconds));
    return {out.samples, 24000};
}

} // namespace brannowick
