#include "speech/diarization/sortformer/OfflineSortformerDiarizer.h"

#include "speech/diarization/offline/internal/TextFormat.h"
#include "speech/diarization/offline/internal/ArrayValues.h"
#include "speech/diarization/sortformer/SortformerError.h"
#include "speech/diarization/sortformer/SortformerTypes.h"
#include "speech/foundation/AudioConverter.h"
#include "speech/foundation/DownloadConfig.h"
#include "speech/foundation/MLModelConfigurationUtils.h"
#include "speech/foundation/ModelHubLoading.h"
#include "speech/foundation/ml/ModelCompiler.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <numeric>

namespace brannowick {

namespace {
using offline_detail::fixed;
using offline_detail::secondsSince;
const AppLogger& modelsLogger() {
    static const AppLogger log("OfflineSortformerModels");
    return log;
}
int64_t ceilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }
} // namespace

OfflineSortformerModels::OfflineSortformerModels(std::shared_ptr<const ml::Model> mainModel, double compilationDuration,
                                                 OfflineSortformerConfig config)
    : mainModel_(std::move(mainModel)), compilationDuration_(compilationDuration), config_(config),
      memoryOptimizer_(std::make_shared<ANEMemoryOptimizer>()) {
    melArray_ = memoryOptimizer_->createAlignedArray({1, config_.melFeatures, config_.windowMelFrames()},
                                                     ml::MultiArrayDataType::Float32);
    melLengthArray_ = memoryOptimizer_->createAlignedArray({1}, ml::MultiArrayDataType::Int32);
}

OfflineSortformerModels OfflineSortformerModels::load(const std::filesystem::path& location,
                                                      const OfflineSortformerConfig& config, ml::ComputeUnits units) {
    const auto start = std::chrono::steady_clock::now();
    ml::ModelConfiguration configuration;
    configuration.computeUnits = units;
    const auto folder = ml::isModelPackage(location)
                            ? ml::ModelCompiler::shared()->compileModel(location, location.parent_path())
                            : location;
    auto model = ml::Model::load(folder, configuration);
    const double seconds = secondsSince(start);
    modelsLogger().info("Loaded offline Sortformer model in " + fixed(seconds, 2) + "s (computeUnits=" +
                        std::to_string(static_cast<int>(units)) + ")");
    return OfflineSortformerModels(std::move(model), seconds, config);
}

OfflineSortformerModels OfflineSortformerModels::loadFromHub(const OfflineSortformerConfig& config,
                                                             const std::optional<std::filesystem::path>& cacheDirectory,
                                                             ml::ComputeUnits units, const ProgressHandler& progress,
                                                             std::stop_token stop) {
    const auto start = std::chrono::steady_clock::now();
    const auto directory = cacheDirectory ? *cacheDirectory : MLModelConfigurationUtils::defaultModelsDirectory();
    const auto file = ModelNames::Sortformer::offlineFileName(config.precision);
    modelsLogger().info("Downloading offline Sortformer model: " + file + "...");
    // The hub's load rule keeps the cache on offline mode, cancellation,
    // transient network errors and models the runtime cannot run.
    const auto models = ModelHub::loadModels(Repo::sortformer, {file}, directory, units, file, DownloadConfig::defaults(),
                                             progress, stop);
    const auto it = models.find(file);
    if (it == models.end() || !it->second)
        throw SortformerError::modelLoadFailed("Failed to load offline Sortformer model from HuggingFace");
    const double seconds = secondsSince(start);
    modelsLogger().info("Offline Sortformer model loaded from HuggingFace in " + fixed(seconds, 2) + "s");
    return OfflineSortformerModels(it->second, seconds, config);
}

std::vector<float> OfflineSortformerModels::runMainModel(std::span<const float> features, int64_t validMelFrames) const {
    const int64_t W = config_.windowMelFrames(), bins = config_.melFeatures;
    const int64_t n = std::clamp<int64_t>(validMelFrames, 0, std::min<int64_t>(W, static_cast<int64_t>(features.size()) / bins));
    float* mel = melArray_.data<float>();
    for (int64_t b = 0; b < bins; ++b) {
        for (int64_t t = 0; t < n; ++t) mel[b * W + t] = features[static_cast<std::size_t>(t * bins + b)];
        std::fill(mel + b * W + n, mel + (b + 1) * W, 0.0f);
    }
    melLengthArray_.data<int32_t>()[0] = static_cast<int32_t>(n);
    const ml::DictionaryFeatureProvider input({{"mel", ml::FeatureValue::fromMultiArray(melArray_)},
                                               {"mel_length", ml::FeatureValue::fromMultiArray(melLengthArray_)}});
    const auto out = mainModel_->prediction(input);
    const auto preds = out->featureValue("speaker_preds");
    if (!preds || preds->type() != ml::FeatureType::MultiArray) throw SortformerError::inferenceFailed("Missing speaker_preds");
    return offline_detail::readFloats(preds->multiArrayValue());
}

OfflineSortformerDiarizer::OfflineSortformerDiarizer(OfflineSortformerConfig config,
                                                     std::optional<DiarizerTimelineConfig> timelineConfig)
    : config_(config), melSpectrogram_(makeSortformerMelSpectrogram()) {
    if (timelineConfig) {
        timelineConfig_ = *timelineConfig;
    } else {
        timelineConfig_ = DiarizerTimelineConfig::defaultConfig(config_.numSpeakers, config_.frameDurationSeconds());
        timelineConfig_.onsetPadFrames = timelineConfig_.offsetPadFrames = 0;
        timelineConfig_.minFramesOn = timelineConfig_.minFramesOff = 0;
        timelineConfig_.maxStoredFrames.reset();
        timelineConfig_.activityType = DiarizerActivityType::sigmoids;
        timelineConfig_.storeSegments = true;
    }
}

bool OfflineSortformerDiarizer::isAvailable() const {
    std::lock_guard guard(lock_);
    return models_.has_value();
}

void OfflineSortformerDiarizer::initialize(const std::filesystem::path& location, ml::ComputeUnits computeUnits) {
    initializeWithModels(OfflineSortformerModels::load(location, config_, computeUnits));
}

void OfflineSortformerDiarizer::initializeFromHub(ml::ComputeUnits computeUnits, const ProgressHandler& progress,
                                                  std::stop_token stop) {
    initializeWithModels(OfflineSortformerModels::loadFromHub(config_, std::nullopt, computeUnits, progress, stop));
}

void OfflineSortformerDiarizer::initializeWithModels(OfflineSortformerModels models) {
    std::lock_guard guard(lock_);
    models_ = std::move(models);
}

std::shared_ptr<DiarizerTimeline> OfflineSortformerDiarizer::processFile(const std::filesystem::path& file) {
    const auto samples = AudioConverter().resampleAudioFile(file);
    return process(samples, std::nullopt);
}

std::shared_ptr<DiarizerTimeline> OfflineSortformerDiarizer::process(std::span<const float> input,
                                                                     std::optional<double> sourceSampleRate) {
    std::lock_guard guard(lock_);
    if (!models_) throw SortformerError::notInitialized();
    std::vector<float> samples(input.begin(), input.end());
    if (sourceSampleRate && *sourceSampleRate != config_.sampleRate && !samples.empty())
        samples = AudioConverter().makePCMBuffer(samples, *sourceSampleRate, static_cast<double>(config_.sampleRate));
    auto timeline = std::make_shared<DiarizerTimeline>(timelineConfig_);
    if (samples.empty()) return timeline;
    const auto flat = melSpectrogram_.computeFlat(samples, 0.0f, AudioMelSpectrogram::PaddingMode::center);
    const int64_t F = flat.frameCount;
    if (F < 1) return timeline;
    const int64_t H0 = config_.windowOutputFrames, sub = config_.subsamplingFactor, S = config_.numSpeakers;
    const int64_t W = config_.windowMelFrames(), bins = config_.melFeatures;
    const int64_t O = std::clamp<int64_t>(config_.overlapOutputFrames, 0, H0 - 1);
    const int64_t step = (H0 - O) * sub;
    const int64_t T = ceilDiv(F, sub);
    std::vector<float> merged(static_cast<std::size_t>(T * S), 0.0f);
    std::vector<bool> written(static_cast<std::size_t>(T), false);
    int64_t windows = 0;
    for (int64_t n = 0;; ++n) {
        const int64_t v = n * step;
        if (v >= F) break;
        const int64_t D = std::min(F - v, W);
        const auto preds = models_->runMainModel(
            std::span<const float>(flat.values.data() + v * bins, static_cast<std::size_t>(D * bins)), D);
        ++windows;
        const int64_t H = std::min(ceilDiv(D, sub), H0);
        if (static_cast<int64_t>(preds.size()) < H * S)
            throw SortformerError::insufficientPredsLength("window " + std::to_string(n) + " needs " +
                                                           std::to_string(H * S) + " > " + std::to_string(preds.size()));
        const int64_t G = v / sub;
        std::vector<int> mapping(static_cast<std::size_t>(S));
        std::iota(mapping.begin(), mapping.end(), 0);
        if (n > 0 && O > 0) {
            const int64_t k = std::min({T - G, H, O});
            if (k > 0)
                mapping = alignSpeakers(std::span<const float>(merged.data() + G * S, static_cast<std::size_t>(k * S)),
                                        std::span<const float>(preds.data(), static_cast<std::size_t>(k * S)), k,
                                        static_cast<int>(S));
        }
        for (int64_t i = 0; i < H && G + i < T; ++i) {
            const auto frame = static_cast<std::size_t>(G + i);
            for (int64_t s = 0; s < S; ++s) {
                const auto slot = static_cast<std::size_t>(mapping[static_cast<std::size_t>(s)]);
                float& target = merged[frame * static_cast<std::size_t>(S) + slot];
                const float value = preds[static_cast<std::size_t>(i * S + s)];
                target = written[frame] ? (target + value) * 0.5f : value;
            }
            written[frame] = true;
        }
        if (F - v < W) break;
    }
    logger_.info("Offline diarization: " + std::to_string(windows) + " window(s), " + std::to_string(T) + " frames");
    timeline->rebuild(merged, {}, false, true);
    return timeline;
}

std::vector<int> OfflineSortformerDiarizer::alignSpeakers(std::span<const float> merged, std::span<const float> fresh,
                                                          int64_t k, int S) {
    std::vector<int> identity(static_cast<std::size_t>(std::max(S, 0)));
    std::iota(identity.begin(), identity.end(), 0);
    if (k <= 0 || S <= 0 || static_cast<int64_t>(merged.size()) < k * S || static_cast<int64_t>(fresh.size()) < k * S)
        return identity;
    const auto width = static_cast<std::size_t>(S);
    std::vector<float> correlation(width * width, 0.0f);
    for (int64_t f = 0; f < k; ++f)
        for (std::size_t a = 0; a < width; ++a)
            for (std::size_t b = 0; b < width; ++b)
                correlation[a * width + b] += merged[static_cast<std::size_t>(f) * width + a] *
                                              fresh[static_cast<std::size_t>(f) * width + b];
    std::vector<int> permutation = identity, best = identity;
    float bestScore = -3.4028235e38f;
    std::function<void(std::size_t)> search = [&](std::size_t d) {
        if (d == width) {
            float score = 0;
            for (std::size_t a = 0; a < width; ++a) score += correlation[a * width + static_cast<std::size_t>(permutation[a])];
            if (score > bestScore) {
                bestScore = score;
                best = permutation;
            }
            return;
        }
        for (std::size_t i = d; i < width; ++i) {
            std::swap(permutation[d], permutation[i]);
            search(d + 1);
            std::swap(permutation[d], permutation[i]);
        }
    };
    search(0);
    std::vector<int> mapping(width);
    for (std::size_t a = 0; a < width; ++a) mapping[static_cast<std::size_t>(best[a])] = static_cast<int>(a);
    return mapping;
}

} // namespace brannowick
