#include "speech/diarization/DiarizerModels.h"

#include "speech/diarization/DiarizerError.h"
#include "speech/foundation/AppLogger.h"
#include "speech/foundation/DownloadConfig.h"
#include "speech/foundation/MLModelConfigurationUtils.h"
#include "speech/foundation/ModelHubLoading.h"
#include "speech/foundation/ml/ModelCompiler.h"

#include <chrono>
#include <cstdlib>

namespace brannowick {

namespace {
const AppLogger& logger() {
    static const AppLogger log("DiarizerModels");
    return log;
}
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
std::shared_ptr<ml::Model> loadLocation(const std::filesystem::path& location, const ml::ModelConfiguration& config) {
    if (!ml::isModelPackage(location)) return ml::Model::load(location, config);
    const auto compiled = ml::ModelCompiler::shared()->compileModel(location, location.parent_path());
    return ml::Model::load(compiled, config);
}
} // namespace

const std::vector<std::string>& DiarizerModels::requiredModelNames() {
    static const std::vector<std::string> names = {"pyannote_segmentation.mlmodelc", "wespeaker_v2.mlmodelc"};
    return names;
}

ml::ModelConfiguration DiarizerModels::defaultConfiguration() {
    ml::ModelConfiguration config;
    config.allowLowPrecisionAccumulationOnGPU = true;
    config.computeUnits = std::getenv("CI") ? ml::ComputeUnits::cpuAndNeuralEngine : ml::ComputeUnits::all;
    return config;
}

std::filesystem::path DiarizerModels::defaultModelsDirectory() {
    return MLModelConfigurationUtils::defaultModelsDirectory(Repo::diarizer);
}

DiarizerModels DiarizerModels::download(const std::optional<std::filesystem::path>& to,
                                        const std::optional<ml::ModelConfiguration>& configuration,
                                        const ProgressHandler& progressHandler, std::stop_token stop) {
    logger().info("Checking for diarizer models...");
    const auto start = std::chrono::steady_clock::now();
    const std::filesystem::path folder = to ? *to : defaultModelsDirectory();
    const auto parent = folder.has_filename() ? folder.parent_path() : folder.parent_path().parent_path();
    const auto config = configuration.value_or(defaultConfiguration());
    const auto models = ModelHub::loadModels(Repo::diarizer, requiredModelNames(), parent, config.computeUnits,
                                             std::nullopt, DownloadConfig::defaults(), progressHandler, stop);
    const auto segmentation = models.find(requiredModelNames()[0]);
    const auto embedding = models.find(requiredModelNames()[1]);
    if (segmentation == models.end() || embedding == models.end()) throw DiarizerError::modelDownloadFailed();
    return {segmentation->second, embedding->second, secondsSince(start)};
}

DiarizerModels DiarizerModels::load(const std::filesystem::path& localSegmentationModel,
                                    const std::filesystem::path& localEmbeddingModel,
                                    const std::optional<ml::ModelConfiguration>& configuration) {
    logger().info("Loading predownloaded models");
    const auto config = configuration.value_or(defaultConfiguration());
    const auto start = std::chrono::steady_clock::now();
    auto segmentation = loadLocation(localSegmentationModel, config);
    auto embedding = loadLocation(localEmbeddingModel, config);
    return {std::move(segmentation), std::move(embedding), secondsSince(start)};
}

} // namespace brannowick
