#include "platform/productanalytics/PostHogHttpClient.h"

#include "platform/log/UnifiedLog.h"

#include <openssl/rand.h>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace zorel::platform {
namespace {

const Logger& clientLog() {
    static const Logger log("com.tolqa.zorel2", "ProductAnalytics");
    return log;
}

std::string isoNow() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    char out[48];
    std::snprintf(out, sizeof out, "%s.%03dZ", buf, static_cast<int>(ms));
    return out;
}

std::string newUuid() {
    unsigned char b[16] = {};
    RAND_bytes(b, sizeof b);
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
    char out[37];
    std::snprintf(out, sizeof out, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return out;
}

bool isHttpUrl(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

}  // namespace

struct PostHogHttpClient::State : std::enable_shared_from_this<State> {
    std::shared_ptr<HttpTransport> transport;
    BackgroundRunner runner;
    std::string distinctId;

    mutable std::mutex mutex;  // guards everything below
    std::optional<ProductAnalyticsConfig> config;
    AnalyticsProperties superProperties;
    std::map<std::string, nlohmann::json> flags;
    std::map<std::string, nlohmann::json> payloads;
    mutable std::set<std::string> reportedFlagCalls;
    std::map<ListenerId, std::function<void()>> listeners;
    ListenerId nextListener = 1;
    std::shared_ptr<SendQueue<nlohmann::json>> queue;

    void enqueue(const std::string& event, const AnalyticsProperties& properties,
                 const AnalyticsProperties& personProperties) {
        std::shared_ptr<SendQueue<nlohmann::json>> q;
        nlohmann::json props = nlohmann::json::object();
        {
            std::lock_guard lock(mutex);
            if (!config) return;
            for (const auto& [k, v] : superProperties) props[k] = v;
            q = queue;
        }
        for (const auto& [k, v] : properties) props[k] = v;
        props["$lib"] = "zorel-native";
        props["$os"] = "Linux";
        if (!personProperties.empty()) {
            nlohmann::json set = nlohmann::json::object();
            for (const auto& [k, v] : personProperties) set[k] = v;
            props["$set"] = std::move(set);
        }
        q->push({{"event", event},
                 {"distinct_id", distinctId},
                 {"uuid", newUuid()},
                 {"timestamp", isoNow()},
                 {"properties", std::move(props)}});
    }

    void sendBatch(const ProductAnalyticsConfig& cfg, std::vector<nlohmann::json> events) {
        nlohmann::json body = {{"api_key", cfg.apiKey}, {"batch", std::move(events)}};
        HttpRequest request;
        request.url = cfg.host + "/batch/";
        request.headers = {{"Content-Type", "application/json"}};
        request.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        HttpResponse response = transport->post(request);
        if (cfg.debug || !response.ok()) {
            clientLog().log(response.ok() ? LogLevel::Debug : LogLevel::Info,
                            response.ok() ? "Analytics batch sent"
                                          : "Analytics batch not delivered (status " +
                                                std::to_string(response.status) + ")");
        }
    }

    void fetchFlags(const ProductAnalyticsConfig& cfg) {
        HttpRequest request;
        request.url = cfg.host + "/decide/?v=3";
        request.headers = {{"Content-Type", "application/json"}};
        request.body = nlohmann::json{{"api_key", cfg.apiKey}, {"distinct_id", distinctId}}.dump();
        HttpResponse response = transport->post(request);
        if (!response.ok()) {
            clientLog().info("Feature flags not loaded (status " + std::to_string(response.status) + ")");
            return;
        }
        auto parsed = nlohmann::json::parse(response.body, nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object()) {
            clientLog().info("Feature flags not loaded: the answer is not a JSON object");
            return;
        }
        std::vector<std::function<void()>> toCall;
        {
            std::lock_guard lock(mutex);
            flags.clear();
            payloads.clear();
            if (auto it = parsed.find("featureFlags"); it != parsed.end() && it->is_object()) {
                for (auto& [k, v] : it->items()) flags[k] = v;
            }
            if (auto it = parsed.find("featureFlagPayloads"); it != parsed.end() && it->is_object()) {
                for (auto& [k, v] : it->items()) payloads[k] = v;
            }
            for (const auto& [id, l] : listeners) toCall.push_back(l);
        }
        for (auto& l : toCall) l();
    }
};

PostHogHttpClient::PostHogHttpClient(std::shared_ptr<HttpTransport> transport, BackgroundRunner runner,
                                     std::string distinctId)
    : state_(std::make_shared<State>()) {
    state_->transport = std::move(transport);
    state_->runner = std::move(runner);
    state_->distinctId = std::move(distinctId);
}

void PostHogHttpClient::setup(ProductAnalyticsConfig config) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->config) return;
        while (!config.host.empty() && config.host.back() == '/') config.host.pop_back();
        if (config.apiKey.empty() || !isHttpUrl(config.host)) {
            clientLog().info("Product analytics not set up: no key or no ingestion address");
            return;
        }
        state_->config = config;
        std::weak_ptr<State> weak = state_;
        state_->queue = SendQueue<nlohmann::json>::create(state_->runner, 1000,
                                                          [weak, config](std::vector<nlohmann::json> events) {
                                                              if (auto s = weak.lock()) s->sendBatch(config, std::move(events));
                                                          });
    }
    if (config.preloadFeatureFlags) reloadFeatureFlags();
}

bool PostHogHttpClient::isSetUp() const {
    std::lock_guard lock(state_->mutex);
    return state_->config.has_value();
}

void PostHogHttpClient::registerProperties(const AnalyticsProperties& properties) {
    std::lock_guard lock(state_->mutex);
    for (const auto& [k, v] : properties) state_->superProperties[k] = v;
}

void PostHogHttpClient::capture(const std::string& event, const AnalyticsProperties& properties,
                                const AnalyticsProperties& personProperties) {
    state_->enqueue(event, properties, personProperties);
}

void PostHogHttpClient::captureException(const ReportedError& error, const AnalyticsProperties& properties) {
    AnalyticsProperties props = properties;
    props["$exception_level"] = "error";
    props["$exception_list"] = nlohmann::json::array(
        {{{"type", error.domain},
          {"value", error.localizedDescription},
          {"mechanism", {{"handled", true}, {"synthetic", false}, {"type", "generic"}}}}});
    props["$exception_code"] = error.code;
    if (error.debugDescription) props["$exception_debug_description"] = *error.debugDescription;
    capture("$exception", props, {});
}

void PostHogHttpClient::reloadFeatureFlags() {
    std::optional<ProductAnalyticsConfig> cfg;
    {
        std::lock_guard lock(state_->mutex);
        cfg = state_->config;
    }
    if (!cfg) return;
    std::weak_ptr<State> weak = state_;
    state_->runner([weak, cfg = *cfg] {
        if (auto s = weak.lock()) s->fetchFlags(cfg);
    });
}

std::optional<nlohmann::json> PostHogHttpClient::featureFlag(const std::string& key) const {
    std::optional<nlohmann::json> value;
    bool report = false;
    {
        std::lock_guard lock(state_->mutex);
        auto it = state_->flags.find(key);
        if (it != state_->flags.end()) value = it->second;
        report = state_->config && state_->config->sendFeatureFlagEvent &&
                 state_->reportedFlagCalls.insert(key).second;
    }
    if (report) {
        state_->enqueue("$feature_flag_called",
                        {{"$feature_flag", key}, {"$feature_flag_response", value.value_or(false)}}, {});
    }
    return value;
}

std::optional<nlohmann::json> PostHogHttpClient::featureFlagPayload(const std::string& key) const {
    std::lock_guard lock(state_->mutex);
    auto it = state_->payloads.find(key);
    if (it == state_->payloads.end()) return std::nullopt;
    return it->second;
}

ProductAnalyticsClient::ListenerId PostHogHttpClient::addFeatureFlagsListener(std::function<void()> listener) {
    std::lock_guard lock(state_->mutex);
    ListenerId id = state_->nextListener++;
    state_->listeners[id] = std::move(listener);
    return id;
}

void PostHogHttpClient::removeFeatureFlagsListener(ListenerId id) {
    std::lock_guard lock(state_->mutex);
    state_->listeners.erase(id);
}

}  // namespace zorel::platform
