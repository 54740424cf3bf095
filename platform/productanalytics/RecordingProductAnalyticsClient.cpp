#include "platform/productanalytics/RecordingProductAnalyticsClient.h"

namespace zorel::platform {

void RecordingProductAnalyticsClient::setup(ProductAnalyticsConfig config) {
    std::lock_guard lock(mutex_);
    config_ = std::move(config);
}

bool RecordingProductAnalyticsClient::isSetUp() const {
    std::lock_guard lock(mutex_);
    return config_.has_value();
}

void RecordingProductAnalyticsClient::registerProperties(const AnalyticsProperties& properties) {
    std::lock_guard lock(mutex_);
    registrations_.push_back(properties);
}

void RecordingProductAnalyticsClient::capture(const std::string& event, const AnalyticsProperties& properties,
                                              const AnalyticsProperties& personProperties) {
    std::lock_guard lock(mutex_);
    captures_.push_back({event, properties, personProperties});
}

void RecordingProductAnalyticsClient::captureException(const ReportedError& error,
                                                       const AnalyticsProperties& properties) {
    std::lock_guard lock(mutex_);
    exceptions_.push_back({error, properties});
}

void RecordingProductAnalyticsClient::reloadFeatureFlags() {
    std::vector<std::function<void()>> toCall;
    {
        std::lock_guard lock(mutex_);
        ++flagReloads_;
        for (const auto& [id, l] : listeners_) toCall.push_back(l);
    }
    for (auto& l : toCall) l();
}

std::optional<nlohmann::json> RecordingProductAnalyticsClient::featureFlag(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = flags_.find(key);
    if (it == flags_.end()) return std::nullopt;
    return it->second;
}

std::optional<nlohmann::json> RecordingProductAnalyticsClient::featureFlagPayload(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = payloads_.find(key);
    if (it == payloads_.end()) return std::nullopt;
    return it->second;
}

ProductAnalyticsClient::ListenerId RecordingProductAnalyticsClient::addFeatureFlagsListener(
    std::function<void()> listener) {
    std::lock_guard lock(mutex_);
    ListenerId id = nextListener_++;
    listeners_[id] = std::move(listener);
    return id;
}

void RecordingProductAnalyticsClient::removeFeatureFlagsListener(ListenerId id) {
    std::lock_guard lock(mutex_);
    listeners_.erase(id);
}

std::optional<ProductAnalyticsConfig> RecordingProductAnalyticsClient::config() const {
    std::lock_guard lock(mutex_);
    return config_;
}

std::vector<AnalyticsProperties> RecordingProductAnalyticsClient::registrations() const {
    std::lock_guard lock(mutex_);
    return registrations_;
}

std::vector<RecordingProductAnalyticsClient::Capture> RecordingProductAnalyticsClient::captures() const {
    std::lock_guard lock(mutex_);
    return captures_;
}

std::vector<RecordingProductAnalyticsClient::ExceptionCapture> RecordingProductAnalyticsClient::exceptions() const {
    std::lock_guard lock(mutex_);
    return exceptions_;
}

int RecordingProductAnalyticsClient::flagReloads() const {
    std::lock_guard lock(mutex_);
    return flagReloads_;
}

void RecordingProductAnalyticsClient::setFlags(std::map<std::string, nlohmann::json> flags,
                                               std::map<std::string, nlohmann::json> payloads) {
    std::lock_guard lock(mutex_);
    flags_ = std::move(flags);
    payloads_ = std::move(payloads);
}

}  // namespace zorel::platform
