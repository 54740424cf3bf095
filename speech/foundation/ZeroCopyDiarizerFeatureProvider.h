#pragma once
// Model input over prepared arrays, handed to the model without copying.
//
// Thread-safety: immutable after creation.

#include "speech/foundation/ml/FeatureProvider.h"

#include <map>
#include <memory>
#include <string>

namespace brannowick {

class ZeroCopyDiarizerFeatureProvider final : public ml::FeatureProvider {
public:
    explicit ZeroCopyDiarizerFeatureProvider(std::map<std::string, ml::FeatureValue> features)
        : features_(std::move(features)) {}

    std::set<std::string> featureNames() const override;
    std::optional<ml::FeatureValue> featureValue(const std::string& name) const override;

    // This provider's features plus `other`'s value for `outputName` stored
    // under `inputName`; none when `other` has no such output.
    std::shared_ptr<ZeroCopyDiarizerFeatureProvider> chained(const ml::FeatureProvider& other, const std::string& outputName,
                                                             const std::string& inputName) const;

private:
    std::map<std::string, ml::FeatureValue> features_;
};

} // namespace brannowick
