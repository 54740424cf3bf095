#include "platform/bundle/BundleInfo.h"

#include "platform/bundle/BuildSettings.h"

namespace zorel::platform {

std::optional<std::string> BundleInfo::infoValue(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

const BundleInfo& BundleInfo::main() {
    static const BundleInfo info = [] {
        std::map<std::string, std::string> values;
        auto put = [&](const char* key, const char* value) {
            if (value && *value) values.emplace(key, value);
        };
        put("CFBundleShortVersionString", ZOREL_BUNDLE_SHORT_VERSION);
        put("CFBundleVersion", ZOREL_BUNDLE_BUILD_NUMBER);
        put("SentryDSN", ZOREL_BUNDLE_SENTRY_DSN);
        put(kSentryFailedRequestTargetsKey, ZOREL_BUNDLE_SENTRY_FAILED_REQUEST_TARGETS);
        put("PostHogAPIKey", ZOREL_BUNDLE_POSTHOG_API_KEY);
        put(kPostHogHostKey, ZOREL_BUNDLE_POSTHOG_HOST);
        put(kTelemetryDeckAppIDKey, ZOREL_BUNDLE_TELEMETRYDECK_APP_ID);
        put(kTelemetryDeckURLKey, ZOREL_BUNDLE_TELEMETRYDECK_URL);
        return BundleInfo(std::string("com.tolqa.zorel2"), std::move(values));
    }();
    return info;
}

}  // namespace zorel::platform
