#include "diagnostics/ProductAnalytics.h"

#include "diagnostics/AnalyticsEvents.h"
#include "diagnostics/SentryService.h"
#include "diagnostics/internal/SecretTokenMasking.h"
#include "diagnostics/internal/WholeNumber.h"
#include "platform/http/CurlHttpTransport.h"
#include "platform/productanalytics/InstallationId.h"
#include "platform/productanalytics/NoopProductAnalyticsClient.h"
#include "platform/productanalytics/PostHogHttpClient.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>

namespace zorel {
namespace {

// -1: no override; 0 or 1: the overridden answer.
std::atomic<int> testHostOverride{-1};

std::atomic<std::shared_ptr<platform::ProductAnalyticsClient>>& clientSlot() {
    // Never destroyed: reports may still arrive from pool threads at exit.
    static auto* slot =
        new std::atomic<std::shared_ptr<platform::ProductAnalyticsClient>>(std::make_shared<platform::NoopProductAnalyticsClient>());
    return *slot;
}

// The client installed by default, to tell it from one configured or installed later.
std::shared_ptr<platform::ProductAnalyticsClient> defaultClient() {
    static const auto initial = clientSlot().load();
    return initial;
}

// Trims Unicode white space and newlines at both ends.
std::string trimWhitespace(const std::string& text) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    int32_t start = 0;
    while (start < length) {
        int32_t i = start;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        start = i;
    }
    int32_t end = length;
    while (end > start) {
        int32_t i = end;
        UChar32 c;
        U8_PREV(s, 0, i, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = i;
    }
    return text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

AnalyticsEnvironment processEnvironment() {
    return [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (!value) return std::nullopt;
        return std::string(value);
    };
}

const std::array<const char*, 16>& numericKeys() {
    static const std::array<const char*, 16> keys = {
        "wordCount",        "durationSeconds",    "stop_to_final_ms", "input_tokens",
        "output_tokens",    "context_wait_ms",    "memory_fetch_ms",  "prompt_build_ms",
        "network_request_ms", "response_decode_ms", "ai_total_ms",     "attempt_count",
        "http_status",      "url_error_code",     "stepNumber",       "total_transcriptions",
    };
    return keys;
}

AnalyticsProperties withBaseProperties(AnalyticsProperties properties) {
    for (auto& [key, value] : analyticsBaseProperties(appShortVersion(), appBuildNumber())) {
        properties[key] = value;
    }
    return properties;
}

std::optional<std::string> readFirstLine(const char* path, bool stopAtNul) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (stopAtNul) bytes = bytes.substr(0, bytes.find('\0'));
    auto trimmed = trimWhitespace(bytes.substr(0, bytes.find('\n')));
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

}  // namespace

bool isRunningUnderTests() {
    int forced = testHostOverride.load();
    if (forced >= 0) return forced == 1;
    return std::getenv("XCTestConfigurationFilePath") != nullptr;
}

ScopedTestHostOverride::ScopedTestHostOverride(bool underTests)
    : previous_(testHostOverride.exchange(underTests ? 1 : 0)) {}

ScopedTestHostOverride::~ScopedTestHostOverride() { testHostOverride.store(previous_); }

std::optional<std::string> appShortVersion(const platform::BundleInfo& bundle) {
    return bundle.infoValue("CFBundleShortVersionString");
}

std::optional<std::string> appBuildNumber(const platform::BundleInfo& bundle) {
    return bundle.infoValue("CFBundleVersion");
}

AnalyticsProperties analyticsBaseProperties(const std::optional<std::string>& shortVersion,
                                            const std::optional<std::string>& buildNumber) {
    auto clean = [](const std::optional<std::string>& value) {
        std::string trimmed = value ? trimWhitespace(*value) : std::string();
        return trimmed.empty() ? std::string("unknown") : trimmed;
    };
    const std::string version = clean(shortVersion);
    const std::string build = clean(buildNumber);
    return {{"environment", "production"},
            {"app_version", version},
            {"app_build", build},
            {"app_release", version + "+" + build}};
}

std::optional<std::string> productAnalyticsKey() {
    return productAnalyticsKey(processEnvironment(), platform::BundleInfo::main());
}

std::optional<std::string> productAnalyticsKey(const AnalyticsEnvironment& env, const platform::BundleInfo& bundle) {
    if (auto key = env("POSTHOG_API_KEY"); key && !key->empty()) return key;
    return bundle.infoValue("PostHogAPIKey");
}

std::optional<std::string> productAnalyticsHost(const AnalyticsEnvironment& env, const platform::BundleInfo& bundle) {
    if (auto host = env("POSTHOG_HOST"); host && !host->empty()) return host;
    return bundle.infoValue(platform::kPostHogHostKey);
}

std::shared_ptr<platform::ProductAnalyticsClient> productAnalyticsClient() {
    defaultClient();
    return clientSlot().load();
}

std::shared_ptr<platform::ProductAnalyticsClient> setProductAnalyticsClient(
    std::shared_ptr<platform::ProductAnalyticsClient> client) {
    if (!client) client = defaultClient();
    defaultClient();
    return clientSlot().exchange(std::move(client));
}

void configureProductAnalytics(
    const AnalyticsEnvironment& env, const platform::BundleInfo& bundle,
    const std::function<std::shared_ptr<platform::ProductAnalyticsClient>()>& makeHttpClient) {
    auto key = productAnalyticsKey(env, bundle);
    if (!key || key->empty()) return;
    if (env("POSTHOG_DISABLED") == std::optional<std::string>("1")) return;

    platform::ProductAnalyticsConfig config;
    config.apiKey = *key;
    config.host = productAnalyticsHost(env, bundle).value_or("");
    config.captureApplicationLifecycleEvents = false;
    config.captureScreenViews = false;
    config.preloadFeatureFlags = true;
    config.sendFeatureFlagEvent = true;
    config.errorTrackingAutoCapture = false;
    config.errorTrackingExceptionSteps = true;
    config.debug = false;

    if (productAnalyticsClient() == defaultClient() && !isRunningUnderTests() && makeHttpClient) {
        if (auto http = makeHttpClient()) setProductAnalyticsClient(http);
    }
    auto client = productAnalyticsClient();
    client->setup(config);
    client->registerProperties(analyticsBaseProperties(appShortVersion(bundle), appBuildNumber(bundle)));
}

void configureProductAnalytics(platform::BackgroundRunner runner) {
    configureProductAnalytics(processEnvironment(), platform::BundleInfo::main(), [runner = std::move(runner)] {
        return std::make_shared<platform::PostHogHttpClient>(
            std::make_shared<platform::CurlHttpTransport>(), runner,
            platform::loadOrCreateInstallationId(platform::defaultInstallationIdPath()));
    });
}

AnalyticsProperties analyticsSuperProperties(const AnalyticsSettingsSnapshot& s, const MachineFacts& machine) {
    const std::string provider = s.selectedAIProvider == std::optional<std::string>("chatgpt")  ? "chatgpt"
                                 : s.selectedAIProvider == std::optional<std::string>("custom") ? "custom"
                                                                                                 : "openrouter";
    const int contextSources = int(s.captureClipboard) + int(s.captureWindowInfo) + int(s.captureScreenText) +
                               int(s.captureTextBoxContext);
    const std::string activation = s.pressAndHoldMode ? "hold" : "toggle";
    AnalyticsProperties p = {
        {"voice_model", s.selectedVoiceModel.value_or("Parakeet Ultra")},
        {"ai_provider", provider},
        {"has_context_enabled", contextSources > 0},
        {"context_clipboard_enabled", s.captureClipboard},
        {"context_window_enabled", s.captureWindowInfo},
        {"context_screen_text_enabled", s.captureScreenText},
        {"context_text_box_enabled", s.captureTextBoxContext},
        {"context_source_count", contextSources},
        {"press_and_hold", activation},
        {"recording_activation_mode", activation},
        {"press_and_hold_enabled", s.pressAndHoldMode},
        {"mac_model", machine.hardwareModel},
        {"cpu_arch", machine.cpuArchitecture},
        {"ram_gb", static_cast<std::int64_t>(machine.physicalMemoryBytes >> 30)},
        {"ai_model", s.effectiveAIModel},
        {"ai_speed_tier", s.aiSpeedTier},
        {"ai_enabled", s.enableAIProcessing},
        {"has_custom_endpoint", provider == "custom"},
        {"has_custom_prompt", !trimWhitespace(s.systemPrompt.value_or("")).empty()},
        {"overlay_style", s.overlayStyle == std::optional<std::string>("current") ? "current" : "terminal"},
        {"language_mode", s.languageMode},
    };
    for (const auto& [key, value] : s.voiceModelProperties) p[key] = value;
    return p;
}

namespace {
std::mutex& voiceModelProviderMutex() {
    static auto* m = new std::mutex;
    return *m;
}
VoiceModelAnalyticsProvider& voiceModelProvider() {  // guarded by voiceModelProviderMutex()
    static auto* provider = new VoiceModelAnalyticsProvider;
    return *provider;
}
}  // namespace

void setVoiceModelAnalyticsProvider(VoiceModelAnalyticsProvider provider) {
    std::lock_guard lock(voiceModelProviderMutex());
    voiceModelProvider() = std::move(provider);
}

std::map<std::string, std::string> voiceModelAnalyticsProperties(const TranscriptionModelContext& context) {
    const std::map<std::string, std::string> all = context.analyticsProperties();
    std::map<std::string, std::string> four;
    for (const char* key : {AnalyticsProperty::voiceModelArtifact, AnalyticsProperty::voiceModelRepository,
                            AnalyticsProperty::voiceModelRevision, AnalyticsProperty::voiceModelVariant}) {
        if (auto it = all.find(key); it != all.end()) four.emplace(key, it->second);
    }
    return four;
}

void setVoiceModelContextProvider(VoiceModelContextProvider contextOf) {
    if (!contextOf) {
        setVoiceModelAnalyticsProvider(nullptr);
        return;
    }
    setVoiceModelAnalyticsProvider([contextOf = std::move(contextOf)](ModelOption option, bool englishOnly) {
        return voiceModelAnalyticsProperties(contextOf(option, englishOnly));
    });
}

std::map<std::string, std::string> voiceModelAnalyticsProperties(const std::string& storedName, bool englishOnly) {
    const ModelOption option = modelOptionFromRawValue(storedName).value_or(ModelOption::parakeetTdt06b);
    VoiceModelAnalyticsProvider provider;
    {
        std::lock_guard lock(voiceModelProviderMutex());
        provider = voiceModelProvider();
    }
    if (!provider) return {};
    return provider(option, englishOnly);
}

void registerAnalyticsSuperProperties(const AnalyticsProperties& properties) {
    if (isRunningUnderTests()) return;
    auto client = productAnalyticsClient();
    client->registerProperties(properties);
    client->capture("$set", {}, properties);
}

void captureProductAnalyticsEvent(const std::string& name, const AnalyticsProperties& properties) {
    if (isRunningUnderTests()) return;
    productAnalyticsClient()->capture(name, withBaseProperties(properties), {});
}

AnalyticsProperties productAnalyticsProperties(const std::map<std::string, std::string>& properties) {
    AnalyticsProperties out;
    for (const auto& [key, value] : properties) out[key] = value;
    for (const char* key : numericKeys()) {
        auto it = properties.find(key);
        if (it == properties.end()) continue;
        auto number = diagnostics_internal::parseWholeDouble(it->second);
        if (number && std::isfinite(*number)) out[key] = *number;
    }
    return out;
}

std::string redactAnalyticsText(const std::string& text) {
    return SentryService::scrub(diagnostics_internal::maskSecretTokensInText(text, "[REDACTED]"));
}

platform::ReportedError redactedError(const platform::ReportedError& error) {
    platform::ReportedError out;
    out.domain = error.domain;
    out.code = error.code;
    out.localizedDescription = redactAnalyticsText(error.localizedDescription);
    if (error.debugDescription) out.debugDescription = redactAnalyticsText(*error.debugDescription);
    return out;
}

void captureProductAnalyticsException(const platform::ReportedError& error, const AnalyticsProperties& properties) {
    AnalyticsProperties redacted;
    for (const auto& [key, value] : properties) {
        redacted[key] = value.is_string() ? nlohmann::json(redactAnalyticsText(value.get<std::string>())) : value;
    }
    productAnalyticsClient()->captureException(redactedError(error), withBaseProperties(std::move(redacted)));
}

AnalyticsProperties pasteOutcomeEventProperties(const TextInsertionOutcome& outcome) {
    struct Visitor {
        AnalyticsProperties operator()(const TextInsertionOutcome::PasteCommandPosted&) const {
            return {{"outcome", "paste_command_posted"}};
        }
        AnalyticsProperties operator()(const TextInsertionOutcome::Cancelled&) const {
            return {{"outcome", "cancelled"}};
        }
        AnalyticsProperties operator()(const TextInsertionOutcome::EmptyText&) const {
            return {{"outcome", "empty_result"}};
        }
        AnalyticsProperties operator()(const TextInsertionOutcome::Failed& f) const {
            return {{"outcome", "failed"}, {"failure_reason", std::string(caseName(f.failure))}};
        }
    };
    return std::visit(Visitor{}, outcome.value);
}

AnalyticsProperties aiGenerationEventProperties(const std::map<std::string, std::string>& profile,
                                                const std::string& traceId, std::int64_t latencyMs,
                                                const std::optional<AIProcessingResult>& result,
                                                const std::optional<std::string>& errorText,
                                                const std::optional<std::int64_t>& httpStatus) {
    auto profileValue = [&](const char* key) {
        auto it = profile.find(key);
        return it == profile.end() ? std::string("unknown") : it->second;
    };
    AnalyticsProperties p = {
        {"$ai_trace_id", traceId},
        {"$ai_model", profileValue("ai_model")},
        {"$ai_provider", profileValue("endpoint_profile")},
        {"$ai_latency", static_cast<double>(std::max<std::int64_t>(latencyMs, 0)) / 1000.0},
        {"$ai_is_error", errorText.has_value()},
        {"operation", "dictation_post_processing"},
        {"measurement_scope", "logical_operation_including_retries"},
    };
    if (errorText) p["$ai_error"] = *errorText;
    if (httpStatus) p["$ai_http_status"] = *httpStatus;
    if (!result) return p;
    if (result->inputTokens) p["$ai_input_tokens"] = *result->inputTokens;
    if (result->outputTokens) p["$ai_output_tokens"] = *result->outputTokens;
    if (result->cachedInputTokens) p["$ai_cache_read_input_tokens"] = *result->cachedInputTokens;
    if (result->cost && std::isfinite(*result->cost) && *result->cost >= 0) {
        p["$ai_total_cost_usd"] = *result->cost;
        p["$ai_cost_passthrough"] = true;
    }
    p["attempt_count"] = result->attemptCount;
    return p;
}

std::string hardwareModelIdentifier() {
    if (auto name = readFirstLine("/sys/devices/virtual/dmi/id/product_name", false)) return *name;
    if (auto model = readFirstLine("/proc/device-tree/model", true)) return *model;
    return "unknown";
}

MachineFacts MachineFacts::current() {
    MachineFacts facts;
    facts.hardwareModel = hardwareModelIdentifier();
    struct utsname names {};
    if (uname(&names) == 0) {
        std::string machine = names.machine;
        // The kernel calls 64-bit Arm "aarch64"; reports use "arm64" for it.
        facts.cpuArchitecture = machine == "aarch64" ? "arm64" : machine;
    } else {
        facts.cpuArchitecture = "unknown";
    }
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && pageSize > 0) {
        facts.physicalMemoryBytes = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    }
    return facts;
}

}  // namespace zorel
