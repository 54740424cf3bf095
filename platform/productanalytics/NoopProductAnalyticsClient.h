#pragma once
// The client used when no key is configured, analytics is disabled or under a
// test run: accepts every call and keeps nothing; no flags ever arrive.
// Thread-safe (stateless).
#include "platform/productanalytics/ProductAnalyticsClient.h"

namespace zorel::platform {

class NoopProductAnalyticsClient final : public ProductAnalyticsClient {
public:
    void setup(ProductAnalyticsConfig) override {}
    bool isSetUp() const override { return false; }
    void registerProperties(const AnalyticsProperties&) override {}
    void capture(const std::string&, const AnalyticsProperties&, const AnalyticsProperties&) override {}
    void captureException(const ReportedError&, const AnalyticsProperties&) override {}
    void reloadFeatureFlags() override {}
    std::optional<nlohmann::json> featureFlag(const std::string&) const override { return std::nullopt; }
    std::optional<nlohmann::json> featureFlagPayload(const std::string&) const override { return std::nullopt; }
    ListenerId addFeatureFlagsListener(std::function<void()>) override { return 0; }
    void removeFeatureFlagsListener(ListenerId) override {}
};

}  // namespace zorel::platform
