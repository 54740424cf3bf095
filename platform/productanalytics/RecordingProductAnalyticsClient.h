#pragma once
// ProductAnalyticsClient for tests: records every call. Flags are set by the
// test (setFlags) and announced to listeners on reloadFeatureFlags().
// Thread-safety: thread-safe; one mutex guards all members (listeners are
// called without it held).
#include "platform/productanalytics/ProductAnalyticsClient.h"

#include <mutex>
#include <vector>

namespace zorel::platform {

class RecordingProductAnalyticsClient final : public ProductAnalyticsClient {
public:
    struct Capture {
        std::string event;
        AnalyticsProperties properties;
        AnalyticsProperties personProperties;
    };
    struct ExceptionCapture {
        ReportedError error;
        AnalyticsProperties properties;
    };

    void setup(ProductAnalyticsConfig config) override;
    bool isSetUp() const override;
    void registerProperties(const AnalyticsProperties& properties) override;
    void capture(const std::string& event, const AnalyticsProperties& properties,
                 const AnalyticsProperties& personProperties) override;
    void captureException(const ReportedError& error, const AnalyticsProperties& properties) override;
    void reloadFeatureFlags() override;
    std::optional<nlohmann::json> featureFlag(const std::string& key) const override;
    std::optional<nlohmann::json> featureFlagPayload(const std::string& key) const override;
    ListenerId addFeatureFlagsListener(std::function<void()> listener) override;
    void removeFeatureFlagsListener(ListenerId id) override;

    std::optional<ProductAnalyticsConfig> config() const;
    std::vector<AnalyticsProperties> registrations() const;
    std::vector<Capture> captures() const;
    std::vector<ExceptionCapture> exceptions() const;
    int flagReloads() const;
    void setFlags(std::map<std::string, nlohmann::json> flags, std::map<std::string, nlohmann::json> payloads);

private:
    mutable std::mutex mutex_;  // guards everything below
    std::optional<ProductAnalyticsConfig> config_;
    std::vector<AnalyticsProperties> registrations_;
    std::vector<Capture> captures_;
    std::vector<ExceptionCapture> exceptions_;
    int flagReloads_ = 0;
    std::map<std::string, nlohmann::json> flags_;
    std::map<std::string, nlohmann::json> payloads_;
    std::map<ListenerId, std::function<void()>> listeners_;
    ListenerId nextListener_ = 1;
};

}  // namespace zorel::platform
