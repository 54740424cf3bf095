#include "speech/foundation/ZeroCopyDiarizerFeatureProvider.h"

namespace brannowick {

std::set<std::string> ZeroCopyDiarizerFeatureProvider::featureNames() const {
    std::set<std::string> names;
    for (const auto& [name, value] : features_) names.insert(name);
    return names;
}

std::optional<ml::FeatureValue> ZeroCopyDiarizerFeatureProvider::featureValue(const std::string& name) const {
    auto it = features_.find(name);
    if (it == features_.end()) return std::nullopt;
    return it->second;
}

std::shared_ptr<ZeroCopyDiarizerFeatureProvider> ZeroCopyDiarizerFeatureProvider::chained(
    const ml::FeatureProvider& other, const std::string& outputName, const std::string& inputName) const {
    auto value = other.featureValue(outputName);
    if (!value) return nullptr;
    auto features = features_;
    features[inputName] = *value;
    return std::make_shared<ZeroCopyDiarizerFeatureProvider>(std::move(features));
}

} // namespace brannowick
