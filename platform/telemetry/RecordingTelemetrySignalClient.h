#pragma once
// TelemetrySignalClient for tests: records configuration and every signal.
// Thread-safety: thread-safe; one mutex guards all members.
#include "platform/telemetry/TelemetrySignalClient.h"

#include <mutex>
#include <optional>
#include <vector>

namespace zorel::platform {

class RecordingTelemetrySignalClient final : public TelemetrySignalClient {
public:
    struct Signal {
        std::string name;
        std::map<std::string, std::string> parameters;
    };

    void configure(TelemetryConfig config) override {
        std::lock_guard lock(mutex_);
        config_ = std::move(config);
    }
    bool isConfigured() const override {
        std::lock_guard lock(mutex_);
        return config_.has_value();
    }
    void signal(const std::string& name, const std::map<std::string, std::string>& parameters) override {
        std::lock_guard lock(mutex_);
        signals_.push_back({name, parameters});
    }
    std::vector<Signal> signals() const {
        std::lock_guard lock(mutex_);
        return signals_;
    }

private:
    mutable std::mutex mutex_;  // guards config_ and signals_
    std::optional<TelemetryConfig> config_;
    std::vector<Signal> signals_;
};

}  // namespace zorel::platform
