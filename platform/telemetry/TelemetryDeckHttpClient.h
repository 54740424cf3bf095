#pragma once
// TelemetrySignalClient over the telemetry service's signal ingestion: each
// signal is one entry of a JSON array POSTed to the configured address, with
// the application id, a hashed anonymous user, this run's session id and the
// parameters as its payload. Signals raised while a send is in flight travel
// together; at most 500 wait, older ones are dropped.
// Thread-safety: thread-safe; one mutex guards the configuration.
#include "platform/http/HttpTransport.h"
#include "platform/http/SendQueue.h"
#include "platform/telemetry/TelemetrySignalClient.h"

#include <memory>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

namespace zorel::platform {

class TelemetryDeckHttpClient final : public TelemetrySignalClient {
public:
    TelemetryDeckHttpClient(std::shared_ptr<HttpTransport> transport, BackgroundRunner runner);

    void configure(TelemetryConfig config) override;
    bool isConfigured() const override;
    void signal(const std::string& name, const std::map<std::string, std::string>& parameters) override;

private:
    std::shared_ptr<HttpTransport> transport_;
    BackgroundRunner runner_;
    mutable std::mutex mutex_;  // guards the members below
    std::optional<TelemetryConfig> config_;
    std::string clientUser_;
    std::string sessionId_;
    std::shared_ptr<SendQueue<nlohmann::json>> queue_;
};

}  // namespace zorel::platform
