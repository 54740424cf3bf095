#pragma once
// What a loaded model takes and returns: feature names, types and, for
// multi-arrays, data type and shape (-1 for a flexible dimension).
//
// Thread-safety: plain value types.

#include "speech/foundation/ml/FeatureValue.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brannowick::ml {

struct MultiArrayConstraint {
    std::vector<int64_t> shape; // -1 marks a dimension fixed only at prediction time
    MultiArrayDataType dataType = MultiArrayDataType::Float32;
};

struct FeatureDescription {
    std::string name;
    FeatureType type = FeatureType::MultiArray;
    bool isOptional = false;
    std::optional<MultiArrayConstraint> multiArrayConstraint;
};

struct ModelDescription {
    std::vector<FeatureDescription> inputs;
    std::vector<FeatureDescription> outputs;
    std::vector<FeatureDescription> states;   // stateful models only
    std::vector<std::string> functionNames;   // programs with several functions
    std::map<std::string, std::string> metadata;

    const FeatureDescription* input(const std::string& name) const {
        for (const auto& d : inputs)
            if (d.name == name) return &d;
        return nullptr;
    }
    const FeatureDescription* output(const std::string& name) const {
        for (const auto& d : outputs)
            if (d.name == name) return &d;
        return nullptr;
    }
};

} // namespace brannowick::ml
