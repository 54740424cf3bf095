#include "speech/tts/testing/ScriptedModel.h"

#include "speech/foundation/ml/ModelError.h"

namespace brannowick::testing {

std::vector<std::string> ScriptedState::stateNames() const {
    std::vector<std::string> names;
    for (const auto& [name, buffer] : buffers_) names.push_back(name);
    return names;
}

ml::MultiArray ScriptedState::stateValue(const std::string& name) const {
    auto it = buffers_.find(name);
    if (it == buffers_.end()) throw ml::ModelError(ml::ModelError::Kind::featureMissing, "No state named \"" + name + "\"");
    return it->second;
}

std::unique_ptr<ml::FeatureProvider> ScriptedModel::prediction(const ml::FeatureProvider& input, const ml::PredictionOptions&) const {
    ++calls_;
    return std::make_unique<ml::DictionaryFeatureProvider>(predict_(input, nullptr));
}

std::unique_ptr<ml::ModelState> ScriptedModel::makeState() const {
    if (!makeState_) return ml::Model::makeState();
    return makeState_();
}

std::unique_ptr<ml::FeatureProvider> ScriptedModel::prediction(const ml::FeatureProvider& input, ml::ModelState& state,
                                                               const ml::PredictionOptions&) const {
    ++calls_;
    return std::make_unique<ml::DictionaryFeatureProvider>(predict_(input, &state));
}

ml::MultiArray broadcastRows(int64_t count, int64_t row, ml::MultiArrayDataType type, float value) {
    auto a = ml::MultiArray::withStrides({count / row, row}, type, {0, 1});
    for (int64_t k = 0; k < row; ++k) a.setValue(k, value);
    return a;
}

ml::MultiArray floatArray(std::vector<int64_t> shape, const std::vector<float>& values) {
    ml::MultiArray a(std::move(shape), ml::MultiArrayDataType::Float32);
    std::copy(values.begin(), values.end(), a.data<float>());
    return a;
}

} // namespace brannowick::testing
