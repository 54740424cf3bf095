#pragma once
// ProductAnalyticsClient over the product-analytics service's public HTTP
// API: events go to "<host>/batch/" (events captured while a send is in
// flight travel together in the next batch), feature flags come from
// "<host>/decide/?v=3". Every event carries the registered super properties
// (an event's own property of the same key wins) and the installation's
// anonymous distinct id.
//
// Setup needs a non-empty key and an http(s) host; without them the client
// stays unset and drops every call. At most 1000 events wait for the network;
// older ones are dropped.
// Thread-safety: thread-safe; one mutex guards the configuration, super
// properties, flags and listeners. Sends run on the given runner.
#include "platform/http/HttpTransport.h"
#include "platform/http/SendQueue.h"
#include "platform/productanalytics/ProductAnalyticsClient.h"

#include <memory>
#include <mutex>
#include <set>

namespace zorel::platform {

class PostHogHttpClient final : public ProductAnalyticsClient {
public:
    PostHogHttpClient(std::shared_ptr<HttpTransport> transport, BackgroundRunner runner, std::string distinctId);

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

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace zorel::platform
