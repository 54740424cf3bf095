#pragma once
// The application's identity and deployment values: the identifier and the
// information values a bundle's property list would hold ("CFBundleShortVersionString",
// "CFBundleVersion", "SentryDSN", "PostHogAPIKey", ...). A key that was not
// configured is absent, not empty.
//
// `BundleInfo::main()` is the running application's (from build settings);
// tests build their own with `BundleInfo(identifier, values)`.
// Thread-safety: immutable after construction; safe from any thread.
#include <map>
#include <optional>
#include <string>

namespace zorel::platform {

class BundleInfo {
public:
    BundleInfo(std::optional<std::string> identifier, std::map<std::string, std::string> infoValues)
        : identifier_(std::move(identifier)), values_(std::move(infoValues)) {}

    // The process-wide instance: identifier "com.tolqa.zorel2" and the values
    // configured at build time (empty build settings are left out).
    static const BundleInfo& main();

    const std::optional<std::string>& identifier() const { return identifier_; }
    // The info value under `key` when it is present (it may be empty text).
    std::optional<std::string> infoValue(const std::string& key) const;

private:
    std::optional<std::string> identifier_;
    std::map<std::string, std::string> values_;
};

// Bundle keys of the deployment values other than the standard ones.
inline constexpr const char* kSentryFailedRequestTargetsKey = "SentryFailedRequestTargets";
inline constexpr const char* kPostHogHostKey = "PostHogHost";
inline constexpr const char* kTelemetryDeckAppIDKey = "TelemetryDeckAppID";
inline constexpr const char* kTelemetryDeckURLKey = "TelemetryDeckURL";

}  // namespace zorel::platform
