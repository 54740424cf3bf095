#pragma once
// The product-analytics client: set up once with a configuration, then given
// events (with event and person properties), super properties, errors and
// feature-flag reloads from anywhere in the application.
//
// Implementations: PostHogHttpClient (the service's HTTP API),
// NoopProductAnalyticsClient (nothing configured), RecordingProductAnalyticsClient
// (tests). Calls made before or without setup are accepted and dropped.
// Thread-safety: implementations are thread-safe. Feature-flag listeners are
// called on the client's worker; they hop to the main actor themselves.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace zorel::platform {

// Property values: text, integers, doubles, flags (JSON keeps the kind).
using AnalyticsProperties = std::map<std::string, nlohmann::json>;

struct ProductAnalyticsConfig {
    std::string apiKey;  // a credential: never logged
    std::string host;    // ingestion address, e.g. "https://ingest.example.com"
    bool captureApplicationLifecycleEvents = true;
    bool captureScreenViews = true;
    bool preloadFeatureFlags = true;
    bool sendFeatureFlagEvent = true;
    bool errorTrackingAutoCapture = false;
    bool errorTrackingExceptionSteps = false;
    bool debug = false;
};

// An error as the service receives it: a domain and code and a user-info
// reduced to a description and an optional debug description.
struct ReportedError {
    std::string domain;
    std::int64_t code = 0;
    std::string localizedDescription;
    std::optional<std::string> debugDescription;
    // Any further user-info entries (text values).
    std::map<std::string, std::string> otherInfo;
};

class ProductAnalyticsClient {
public:
    virtual ~ProductAnalyticsClient() = default;

    virtual void setup(ProductAnalyticsConfig config) = 0;
    virtual bool isSetUp() const = 0;

    // Merges `properties` into the super properties sent with every event.
    virtual void registerProperties(const AnalyticsProperties& properties) = 0;
    // Sends one event; `personProperties` (may be empty) are set on the person.
    virtual void capture(const std::string& event, const AnalyticsProperties& properties,
                         const AnalyticsProperties& personProperties) = 0;
    virtual void captureException(const ReportedError& error, const AnalyticsProperties& properties) = 0;

    // Feature flags: a reload fetches them again and then tells every listener.
    virtual void reloadFeatureFlags() = 0;
    virtual std::optional<nlohmann::json> featureFlag(const std::string& key) const = 0;
    virtual std::optional<nlohmann::json> featureFlagPayload(const std::string& key) const = 0;
    using ListenerId = std::uint64_t;
    virtual ListenerId addFeatureFlagsListener(std::function<void()> listener) = 0;
    virtual void removeFeatureFlagsListener(ListenerId id) = 0;
};

}  // namespace zorel::platform
