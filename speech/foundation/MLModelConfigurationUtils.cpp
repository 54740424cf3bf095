#include "speech/foundation/MLModelConfigurationUtils.h"

#include "speech/foundation/ModelHubCache.h"

namespace brannowick::MLModelConfigurationUtils {

std::filesystem::path defaultModelsDirectory(std::optional<Repo> repo) {
    auto base = ModelHub::modelsRoot();
    if (!repo) return base;
    return base / repoFolderName(*repo);
}

ml::ModelConfiguration defaultConfiguration(ml::ComputeUnits computeUnits) {
    ml::ModelConfiguration c;
    c.computeUnits = computeUnits;
    c.allowLowPrecisionAccumulationOnGPU = true;
    return c;
}

std::unique_ptr<ml::FeatureProvider> compatPrediction(const ml::Model& model, const ml::FeatureProvider& input,
                                                      const ml::PredictionOptions& options) {
    return model.prediction(input, options);
}

} // namespace brannowick::MLModelConfigurationUtils
