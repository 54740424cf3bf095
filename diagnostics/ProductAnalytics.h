#pragma once
// The application's only way to the product-analytics client: its one-time
// setup, the base properties that name the build (merged into every event),
// the super properties that describe the user's set-up, the conversion of
// tracked text properties, redacted error capture, and the property maps of
// the paste-outcome and AI-generation events. Also the one test-host switch,
// isRunningUnderTests, which turns analytics off throughout.
//
//   configureProductAnalytics(runner);                 // launch, after error reporting
//   captureProductAnalyticsEvent("Dictation.completed", props);
//
// Free operations over an installed client (a do-nothing client until
// configureProductAnalytics installs the HTTP one). Thread-safety: every
// operation may be called from any thread. The super properties' link to the
// settings store (refreshAnalyticsSuperProperties, main actor) sits above the
// store, in diagnostics/settings/AnalyticsSuperProperties.h.
#include "ai/AIProcessingResult.h"
#include "insertion/TextInsertionOutcome.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/http/SendQueue.h"
#include "platform/productanalytics/ProductAnalyticsClient.h"
#include "transcription/models/ModelOption.h"
#include "transcription/models/TranscriptionModelContext.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace zorel {

using AnalyticsProperties = platform::AnalyticsProperties;
using AnalyticsEnvironment = std::function<std::optional<std::string>(const std::string&)>;

// Whether the process runs under an automated test host: the environment
// variable "XCTestConfigurationFilePath" is set (any value; every test of
// this project runs with it), unless a ScopedTestHostOverride says otherwise.
bool isRunningUnderTests();

// Tests that exercise the sending paths against recording clients pretend,
// for the scope, that no test host is present. Nothing can leave the machine
// through a recording client. Not thread-safe against concurrent overrides.
class ScopedTestHostOverride {
public:
    explicit ScopedTestHostOverride(bool underTests);
    ~ScopedTestHostOverride();
    ScopedTestHostOverride(const ScopedTestHostOverride&) = delete;
    ScopedTestHostOverride& operator=(const ScopedTestHostOverride&) = delete;

private:
    int previous_;
};

std::optional<std::string> appShortVersion(const platform::BundleInfo& bundle = platform::BundleInfo::main());
std::optional<std::string> appBuildNumber(const platform::BundleInfo& bundle = platform::BundleInfo::main());

// "environment" = "production", "app_version", "app_build" (trimmed; "unknown"
// when absent or blank) and "app_release" = version "+" build.
AnalyticsProperties analyticsBaseProperties(const std::optional<std::string>& shortVersion,
                                            const std::optional<std::string>& buildNumber);

// "POSTHOG_API_KEY" when set and not empty, else the bundle's "PostHogAPIKey"
// (which may be empty).
std::optional<std::string> productAnalyticsKey();
std::optional<std::string> productAnalyticsKey(const AnalyticsEnvironment& env, const platform::BundleInfo& bundle);

// The ingestion address: "POSTHOG_HOST" when set and not empty, else the
// bundle's "PostHogHost".
std::optional<std::string> productAnalyticsHost(const AnalyticsEnvironment& env, const platform::BundleInfo& bundle);

// The installed client (never null).
std::shared_ptr<platform::ProductAnalyticsClient> productAnalyticsClient();
std::shared_ptr<platform::ProductAnalyticsClient> setProductAnalyticsClient(
    std::shared_ptr<platform::ProductAnalyticsClient> client);

// Sets the client up once: nothing without a key or with "POSTHOG_DISABLED"
// exactly "1". Outside a test run, with the default client still installed,
// installs the HTTP client on `runner` first. Then registers the base
// properties as super properties.
void configureProductAnalytics(platform::BackgroundRunner runner);
void configureProductAnalytics(const AnalyticsEnvironment& env, const platform::BundleInfo& bundle,
                               const std::function<std::shared_ptr<platform::ProductAnalyticsClient>()>& makeHttpClient);

// What the super properties are made of: the settings, and the machine.
struct AnalyticsSettingsSnapshot {
    std::optional<std::string> selectedVoiceModel;  // "SelectedVoiceModel"
    std::optional<std::string> selectedAIProvider;  // "SelectedAIProvider" raw text
    bool captureClipboard = false;
    bool captureWindowInfo = true;
    bool captureScreenText = true;
    bool captureTextBoxContext = true;
    bool pressAndHoldMode = false;
    std::string effectiveAIModel;
    std::string aiSpeedTier = "balanced";     // "fast", "balanced" or "lowCost"
    bool enableAIProcessing = false;
    std::optional<std::string> systemPrompt;  // "SystemPrompt"
    std::optional<std::string> overlayStyle;  // "OverlayStyle" raw text
    std::string languageMode = "multiLanguage";
    // The chosen voice model's four "voice_model_*" analytics properties.
    std::map<std::string, std::string> voiceModelProperties;
};

struct MachineFacts {
    std::string hardwareModel;
    std::string cpuArchitecture;
    std::uint64_t physicalMemoryBytes = 0;

    static MachineFacts current();
};

// The four "voice_model_*" analytics properties of a voice model's context
// (English-only or not). The voice-model lifecycle provides them; until a
// provider is installed the super properties leave them out.
using VoiceModelAnalyticsProvider =
    std::function<std::map<std::string, std::string>(ModelOption option, bool englishOnly)>;
void setVoiceModelAnalyticsProvider(VoiceModelAnalyticsProvider provider);
// The voice-model lifecycle's context of a model option: installs the
// provider that keeps the four "voice_model_*" keys of the context's
// analytics properties. Null removes the provider.
using VoiceModelContextProvider = std::function<TranscriptionModelContext(ModelOption option, bool englishOnly)>;
void setVoiceModelContextProvider(VoiceModelContextProvider contextOf);
// The four "voice_model_*" properties of one context (the super properties,
// model events and completion events carry these four only).
std::map<std::string, std::string> voiceModelAnalyticsProperties(const TranscriptionModelContext& context);
// For the stored voice-model name: a name that is no model falls back to
// the "Parakeet TDT 0.6B" option.
std::map<std::string, std::string> voiceModelAnalyticsProperties(const std::string& storedName, bool englishOnly);

// The 21 setting and machine properties plus the four voice-model ones.
AnalyticsProperties analyticsSuperProperties(const AnalyticsSettingsSnapshot& settings, const MachineFacts& machine);

// The registration step alone (skipped under tests).
void registerAnalyticsSuperProperties(const AnalyticsProperties& properties);

// The capture every event to the client goes through: skipped under tests;
// the base properties are merged in and win on a key clash.
void captureProductAnalyticsEvent(const std::string& name, const AnalyticsProperties& properties);

// Tracked text properties for the service: the sixteen numeric keys become
// numbers when their whole text is a finite C-locale number.
AnalyticsProperties productAnalyticsProperties(const std::map<std::string, std::string>& properties);

// Sends an error with every text property masked and scrubbed and the base
// properties merged in. Runs under tests too.
void captureProductAnalyticsException(const platform::ReportedError& error, const AnalyticsProperties& properties);
// The same domain and code; the description (and debug description, when
// present) masked and scrubbed; every other user-info entry dropped.
platform::ReportedError redactedError(const platform::ReportedError& error);
// Masks credential-like tokens, then applies SentryService::scrub.
std::string redactAnalyticsText(const std::string& text);

AnalyticsProperties pasteOutcomeEventProperties(const TextInsertionOutcome& outcome);

// The "$ai_generation" properties of one AI run: after success with its
// result and no error text; after failure without a result, with the failure
// category as the error text and the HTTP status when there was one.
AnalyticsProperties aiGenerationEventProperties(const std::map<std::string, std::string>& profile,
                                                const std::string& traceId, std::int64_t latencyMs,
                                                const std::optional<AIProcessingResult>& result,
                                                const std::optional<std::string>& errorText,
                                                const std::optional<std::int64_t>& httpStatus);

// The machine's model name: the firmware's product name on PCs, the device
// tree's model on boards; "unknown" when neither is readable.
std::string hardwareModelIdentifier();

}  // namespace zorel
