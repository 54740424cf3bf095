#pragma once
// A set of named feature values: a model's input or its output.
//
// Thread-safety: implementations here are immutable after construction.

#include "speech/foundation/ml/FeatureValue.h"

#include <map>
#include <optional>
#include <set>
#include <string>

namespace brannowick::ml {

class FeatureProvider {
public:
    virtual ~FeatureProvider() = default;
    virtual std::set<std::string> featureNames() const = 0;
    // The value under `name`, or none.
    virtual std::optional<FeatureValue> featureValue(const std::string& name) const = 0;
};

// A provider over a fixed map of values.
class DictionaryFeatureProvider final : public FeatureProvider {
public:
    explicit DictionaryFeatureProvider(std::map<std::string, FeatureValue> features) : features_(std::move(features)) {}

    std::set<std::string> featureNames() const override {
        std::set<std::string> names;
        for (const auto& [name, value] : features_) names.insert(name);
        return names;
    }
    std::optional<FeatureValue> featureValue(const std::string& name) const override {
        auto it = features_.find(name);
        if (it == features_.end()) return std::nullopt;
        return it->second;
    }
    const std::map<std::string, FeatureValue>& features() const noexcept { return features_; }

private:
    std::map<std::string, FeatureValue> features_;
};

} // namespace brannowick::ml
