#include "speech/diarization/campplus/CampPlusEmbedder.h"

#include "speech/asr/ASRError.h"
#include "speech/diarization/offline/internal/ArrayValues.h"
#include "speech/foundation/AppLogger.h"
#include "speech/foundation/AudioConverter.h"
#include "speech/foundation/DownloadConfig.h"
#include "speech/foundation/ModelHubCache.h"
#include "speech/foundation/ModelHubDownload.h"
#include "speech/foundation/ml/ModelCompiler.h"

#include <algorithm>
#include <cmath>

namespace brannowick {

namespace {
const AppLogger& logger() {
    static const AppLogger log("CampPlusModels");
    return log;
}
} // namespace

bool CampPlusModels::modelsExist(const std::filesystem::path& folder) {
    return std::filesystem::exists(folder / "CamPlusPreprocessor.mlmodelc") && std::filesystem::exists(folder / "CamPlusPlus.mlmodelc");
}

std::filesystem::path CampPlusModels::download(bool force, const ProgressHandler& progress,
                                               const std::optional<std::filesystem::path>& modelsRoot, std::stop_token stop) {
    const auto root = modelsRoot ? *modelsRoot : ModelHub::modelsRoot();
    const auto folder = root / "campplus";
    if (force) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    if (!force && modelsExist(folder)) {
        logger().info("CAM++ models already present at: " + folder.string());
        return folder;
    }
    logger().info("Downloading CAM++ models from HuggingFace...");
    ModelHub::download(Repo::campPlus, root, std::nullopt, {}, DownloadConfig::defaults(), progress, stop);
    return folder;
}

CampPlusModels CampPlusModels::downloadAndLoad(const ProgressHandler& progress, std::stop_token stop) {
    return load(download(false, progress, std::nullopt, stop));
}

std::shared_ptr<const ml::Model> CampPlusModels::loadModel(const std::string& name, const std::filesystem::path& folder,
                                                           const ml::ModelConfiguration& configuration) {
    const auto compiled = folder / (name + ".mlmodelc");
    if (std::filesystem::exists(compiled)) return ml::Model::load(compiled, configuration);
    const auto package = folder / (name + ".mlpackage");
    if (std::filesystem::exists(package))
        return ml::Model::load(ml::ModelCompiler::shared()->compileModel(package, folder), configuration);
    throw ASRError::processingFailed("CAM++ model not found: " + name);
}

CampPlusModels CampPlusModels::load(const std::filesystem::path& folder) {
    ml::ModelConfiguration cpu;
    cpu.computeUnits = ml::ComputeUnits::cpuOnly;
    ml::ModelConfiguration gpu;
    gpu.computeUnits = ml::ComputeUnits::cpuAndGPU;
    CampPlusModels models;
    models.preprocessor = loadModel("CamPlusPreprocessor", folder, cpu);
    models.model = loadModel("CamPlusPlus", folder, gpu);
    logger().info("Loaded CAM++ speaker-embedding models");
    return models;
}

CampPlusEmbedder CampPlusEmbedder::load(const ProgressHandler& progress, std::stop_token stop) {
    return CampPlusEmbedder(CampPlusModels::downloadAndLoad(progress, stop));
}

std::vector<float> CampPlusEmbedder::embed(std::span<const float> samples) const {
    std::lock_guard guard(mutex_);
    ml::MultiArray waveform({1, static_cast<int64_t>(samples.size())}, ml::MultiArrayDataType::Float32);
    float* data = waveform.data<float>();
    for (std::size_t i = 0; i < samples.size(); ++i) data[i] = samples[i] * 32768.0f;
    const auto pre = models_.preprocessor->prediction(
        ml::DictionaryFeatureProvider({{"waveform", ml::FeatureValue::fromMultiArray(waveform)}}));
    const auto features = pre->featureValue("features");
    if (!features || features->type() != ml::FeatureType::MultiArray)
        throw ASRError::processingFailed("CAM++ preprocessor produced no `features`");
    const auto out = models_.model->prediction(ml::DictionaryFeatureProvider({{"feats", *features}}));
    const auto embedding = out->featureValue("embedding");
    if (!embedding || embedding->type() != ml::FeatureType::MultiArray)
        throw ASRError::processingFailed("CAM++ produced no `embedding`");
    auto values = offline_detail::readFloats(embedding->multiArrayValue());
    double squares = 0;
    for (float v : values) squares += static_cast<double>(v) * v;
    const float norm = std::max(static_cast<float>(std::sqrt(squares)), 1e-9f);
    for (float& v : values) v /= norm;
    return values;
}

std::vector<float> CampPlusEmbedder::embedFile(const std::filesystem::path& file) const {
    const auto samples = AudioConverter().resampleAudioFile(file);
    return embed(samples);
}

float CampPlusEmbedder::cosineSimilarity(std::span<const float> a, std::span<const float> b) {
    if (a.empty()) return 0;
    float sum = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) sum += a[i] * b[i];
    return sum;
}

} // namespace brannowick
