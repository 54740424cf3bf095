#pragma once
// The telemetry-signal client: configured once with the application id, then
// given named signals with text parameters from anywhere in the application.
//
// Implementations: TelemetryDeckHttpClient (the service's ingestion API),
// NoopTelemetrySignalClient (nothing configured), RecordingTelemetrySignalClient
// (tests). Signals sent before or without configuration are dropped.
// Thread-safety: implementations are thread-safe.
#include <map>
#include <string>

namespace zorel::platform {

struct TelemetryConfig {
    std::string appID;      // deployment setting
    std::string ingestUrl;  // full signal ingestion address (deployment setting)
    // The installation's anonymous id; sent only as its SHA-256 digest.
    std::string installationId;
    bool testMode = false;
};

class TelemetrySignalClient {
public:
    virtual ~TelemetrySignalClient() = default;
    virtual void configure(TelemetryConfig config) = 0;
    virtual bool isConfigured() const = 0;
    virtual void signal(const std::string& name, const std::map<std::string, std::string>& parameters) = 0;
};

class NoopTelemetrySignalClient final : public TelemetrySignalClient {
public:
    void configure(TelemetryConfig) override {}
    bool isConfigured() const override { return false; }
    void signal(const std::string&, const std::map<std::string, std::string>&) override {}
};

}  // namespace zorel::platform
