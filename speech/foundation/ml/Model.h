#pragma once
// A loaded model: a description and a const prediction on named features.
// What is loaded once (weights, plan) lives in the Model; what changes per
// stream lives in a ModelState made by the model, one per stream.
//
//   auto model = ModelLoader::shared().load("/models/Encoder.mlmodelc", {});
//   DictionaryFeatureProvider in({{"audio_signal", FeatureValue::fromMultiArray(mel)}});
//   auto out = model->prediction(in);
//   auto encoded = out->featureValue("encoder")->multiArrayValue();
//
// Thread-safety: thread-safe. Predictions may run concurrently on one model;
// a ModelState must be used by one prediction at a time.

#include "speech/foundation/ml/FeatureProvider.h"
#include "speech/foundation/ml/ModelConfiguration.h"
#include "speech/foundation/ml/ModelDescription.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace brannowick::ml {

// Per-stream state of a stateful model (its state tensors). Opaque to callers.
class ModelState {
public:
    virtual ~ModelState() = default;
    // The state tensors by name. The returned array shares the state's
    // storage: writing it changes what the next prediction reads.
    virtual std::vector<std::string> stateNames() const { return {}; }
    virtual MultiArray stateValue(const std::string& name) const {
        throw ModelError(ModelError::Kind::featureMissing, "No state named \"" + name + "\"");
    }
};

class Model {
public:
    virtual ~Model() = default;

    virtual const ModelDescription& description() const = 0;
    virtual const ModelConfiguration& configuration() const = 0;

    // Runs the model on `input`. Throws ModelError(featureMissing) for an
    // absent input, (typeMismatch / invalidShape) for a wrong one, or
    // (predictionFailed) when computing fails.
    virtual std::unique_ptr<FeatureProvider> prediction(const FeatureProvider& input,
                                                        const PredictionOptions& options = {}) const = 0;

    // Stateful models: a fresh state (initial values) and a prediction that
    // reads and updates it. The defaults throw ModelError(unsupported).
    virtual std::unique_ptr<ModelState> makeState() const;
    virtual std::unique_ptr<FeatureProvider> prediction(const FeatureProvider& input, ModelState& state,
                                                        const PredictionOptions& options = {}) const;

    // Loads through the shared loader (see ModelLoader).
    static std::shared_ptr<Model> load(const std::filesystem::path& folder, const ModelConfiguration& configuration);
};

// Checks `input` against `description`: every non-optional input present with
// the described type and, for multi-arrays, data type and fixed dimensions.
// Throws the ModelError a runtime should report. Shared by runtimes.
void validateInput(const ModelDescription& description, const FeatureProvider& input);

} // namespace brannowick::ml
