#pragma once
// Where model repositories live on disk, the standard model configuration and
// the prediction call every model family uses.
//
// Thread-safety: stateless; the models folder is read from the environment
// on every call.

#include "speech/foundation/Repo.h"
#include "speech/foundation/ml/Model.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace brannowick::MLModelConfigurationUtils {

// <data folder>/Brannowick/Models, joined with the repository's folder name
// when one is given (a name with "/" gives nested folders). Nothing is
// created. Throws std::runtime_error when no data folder is known.
std::filesystem::path defaultModelsDirectory(std::optional<Repo> repo = std::nullopt);

// Compute units as given; low-precision accumulation allowed.
ml::ModelConfiguration defaultConfiguration(ml::ComputeUnits computeUnits);

// One prediction; errors pass through.
std::unique_ptr<ml::FeatureProvider> compatPrediction(const ml::Model& model, const ml::FeatureProvider& input,
                                                      const ml::PredictionOptions& options = {});

} // namespace brannowick::MLModelConfigurationUtils
