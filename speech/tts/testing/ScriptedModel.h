#pragma once
// A model whose predictions are a function of their inputs, for tests and
// benchmarks of the synthesis engines: no model files, no runtime. Stateful
// models get named state buffers; a buffer may be a broadcast view (zero
// outer strides) so that a full-size cache costs one row of memory.
//
// Thread-safety: as safe as the functions given; calls are counted atomically.

#include "speech/foundation/ml/Model.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace brannowick::testing {

using Outputs = std::map<std::string, ml::FeatureValue>;

class ScriptedState final : public ml::ModelState {
public:
    explicit ScriptedState(std::map<std::string, ml::MultiArray> buffers) : buffers_(std::move(buffers)) {}
    std::vector<std::string> stateNames() const override;
    ml::MultiArray stateValue(const std::string& name) const override;

private:
    std::map<std::string, ml::MultiArray> buffers_;
};

class ScriptedModel final : public ml::Model {
public:
    using Predict = std::function<Outputs(const ml::FeatureProvider& input, ml::ModelState* state)>;
    using MakeState = std::function<std::unique_ptr<ml::ModelState>()>;

    explicit ScriptedModel(Predict predict, MakeState makeState = {}) : predict_(std::move(predict)), makeState_(std::move(makeState)) {}

    const ml::ModelDescription& description() const override { return description_; }
    const ml::ModelConfiguration& configuration() const override { return configuration_; }
    std::unique_ptr<ml::FeatureProvider> prediction(const ml::FeatureProvider& input, const ml::PredictionOptions& = {}) const override;
    std::unique_ptr<ml::ModelState> makeState() const override;
    std::unique_ptr<ml::FeatureProvider> prediction(const ml::FeatureProvider& input, ml::ModelState& state,
                                                    const ml::PredictionOptions& = {}) const override;

    int calls() const { return calls_.load(); }

private:
    Predict predict_;
    MakeState makeState_;
    ml::ModelDescription description_;
    ml::ModelConfiguration configuration_;
    mutable std::atomic<int> calls_{0};
};

// An array of `count` logical values whose storage is one row of `row`
// values repeated (outer stride 0): cheap stand-in for a full-size cache.
ml::MultiArray broadcastRows(int64_t count, int64_t row, ml::MultiArrayDataType type, float value = 0.0f);

// A float32 array holding the values.
ml::MultiArray floatArray(std::vector<int64_t> shape, const std::vector<float>& values);

} // namespace brannowick::testing
