#include "speech/foundation/ml/Model.h"

#include "speech/foundation/ml/ModelLoader.h"

namespace brannowick::ml {

std::unique_ptr<ModelState> Model::makeState() const {
    throw ModelError(ModelError::Kind::unsupported, "This model has no state");
}

std::unique_ptr<FeatureProvider> Model::prediction(const FeatureProvider&, ModelState&, const PredictionOptions&) const {
    throw ModelError(ModelError::Kind::unsupported, "This model has no state");
}

std::shared_ptr<Model> Model::load(const std::filesystem::path& folder, const ModelConfiguration& configuration) {
    return ModelLoader::shared().load(folder, configuration);
}

std::string_view computeUnitsName(ComputeUnits units) {
    switch (units) {
    case ComputeUnits::cpuOnly: return "cpuOnly";
    case ComputeUnits::cpuAndGPU: return "cpuAndGPU";
    case ComputeUnits::all: return "all";
    case ComputeUnits::cpuAndNeuralEngine: return "cpuAndNeuralEngine";
    }
    return "all";
}

void validateInput(const ModelDescription& description, const FeatureProvider& input) {
    for (const auto& d : description.inputs) {
        auto value = input.featureValue(d.name);
        if (!value) {
            if (d.isOptional) continue;
            throw ModelError(ModelError::Kind::featureMissing, "Missing model input \"" + d.name + "\"");
        }
        if (value->type() != d.type)
            throw ModelError(ModelError::Kind::typeMismatch, "Model input \"" + d.name + "\" is " +
                                                                 std::string(featureTypeName(value->type())) + ", expected " +
                                                                 std::string(featureTypeName(d.type)));
        if (d.type != FeatureType::MultiArray || !d.multiArrayConstraint) continue;
        const auto array = value->multiArrayValue();
        const auto& c = *d.multiArrayConstraint;
        if (array.dataType() != c.dataType)
            throw ModelError(ModelError::Kind::typeMismatch, "Model input \"" + d.name + "\" is " +
                                                                 std::string(dataTypeName(array.dataType())) + ", expected " +
                                                                 std::string(dataTypeName(c.dataType)));
        bool ok = array.shape().size() == c.shape.size();
        for (std::size_t i = 0; ok && i < c.shape.size(); ++i) ok = c.shape[i] < 0 || c.shape[i] == array.shape()[i];
        if (!ok)
            throw ModelError(ModelError::Kind::invalidShape, "Model input \"" + d.name + "\" has shape " + array.description() +
                                                                 ", which the model does not accept");
    }
}

} // namespace brannowick::ml
