#pragma once
// A model input built from a fixed map of feature values; `chain` hands one
// model's output to the next model under another name without copying it.
//
//   auto next = ZeroCopyFeatureProvider::chain(*encoderOut, "encoder", "encoder_output");
//
// Thread-safety: immutable after creation.

#include "speech/foundation/ml/FeatureProvider.h"

#include <map>
#include <memory>
#include <string>

namespace brannowick {

class ZeroCopyFeatureProvider final : public ml::FeatureProvider {
public:
    explicit ZeroCopyFeatureProvider(std::map<std::string, ml::FeatureValue> features) : features_(std::move(features)) {}

    std::set<std::string> featureNames() const override {
        std::set<std::string> names;
        for (const auto& [name, value] : features_) names.insert(name);
        return names;
    }
    std::optional<ml::FeatureValue> featureValue(const std::string& name) const override {
        auto it = features_.find(name);
        if (it == features_.end()) return std::nullopt;
        return it->second;
    }

    // A provider whose only feature is `provider`'s `outputName` value under
    // `inputName`; none when the provider has no such value.
    static std::shared_ptr<ZeroCopyFeatureProvider> chain(const ml::FeatureProvider& provider, const std::string& outputName,
                                                          const std::string& inputName) {
        auto value = provider.featureValue(outputName);
        if (!value) return nullptr;
        return std::make_shared<ZeroCopyFeatureProvider>(std::map<std::string, ml::FeatureValue>{{inputName, *value}});
    }

private:
    std::map<std::string, ml::FeatureValue> features_;
};

} // namespace brannowick
