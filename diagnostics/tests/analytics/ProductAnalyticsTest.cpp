#include "diagnostics/ProductAnalytics.h"
#include "platform/productanalytics/RecordingProductAnalyticsClient.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

using namespace zorel;
using platform::BundleInfo;
using platform::RecordingProductAnalyticsClient;

namespace {

AnalyticsEnvironment envOf(std::map<std::string, std::string> values) {
    return [values](const std::string& name) -> std::optional<std::string> {
        auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

struct RecordingClientScope {
    std::shared_ptr<RecordingProductAnalyticsClient> client = std::make_shared<RecordingProductAnalyticsClient>();
    std::shared_ptr<platform::ProductAnalyticsClient> previous = setProductAnalyticsClient(client);
    ~RecordingClientScope() { setProductAnalyticsClient(previous); }
};

const AnalyticsProperties& base() {
    static const AnalyticsProperties b = analyticsBaseProperties(appShortVersion(), appBuildNumber());
    return b;
}

}  // namespace

TEST(ProductAnalytics, TestHostSwitchFollowsTheEnvironmentAndTheOverride) {
    EXPECT_TRUE(isRunningUnderTests());  // every test runs with XCTestConfigurationFilePath
    {
        ScopedTestHostOverride off(false);
        EXPECT_FALSE(isRunningUnderTests());
    }
    EXPECT_TRUE(isRunningUnderTests());
}

TEST(ProductAnalytics, BaseProperties) {
    struct Case {
        std::optional<std::string> version, build;
        std::string appVersion, appBuild;
    };
    const Case cases[] = {
        {" 1.4.0\n", std::nullopt, "1.4.0", "unknown"},
        {"2.0", "77", "2.0", "77"},
        {"\t \n", " 5 ", "unknown", "5"},
        {std::nullopt, "", "unknown", "unknown"},
        {"\u00a01.0\u2003", "3", "1.0", "3"},  // non-breaking and em spaces trimmed too
    };
    for (const auto& c : cases) {
        auto p = analyticsBaseProperties(c.version, c.build);
        EXPECT_EQ(p.at("environment"), "production");
        EXPECT_EQ(p.at("app_version"), c.appVersion);
        EXPECT_EQ(p.at("app_build"), c.appBuild);
        EXPECT_EQ(p.at("app_release"), c.appVersion + "+" + c.appBuild);
        EXPECT_EQ(p.size(), 4u);
    }
}

TEST(ProductAnalytics, KeyComesFromEnvironmentThenBundle) {
    BundleInfo withKey(std::string("id"), {{"PostHogAPIKey", "phc_bundle"}});
    BundleInfo emptyKey(std::string("id"), {{"PostHogAPIKey", ""}});
    EXPECT_EQ(productAnalyticsKey(envOf({{"POSTHOG_API_KEY", "phc_env"}}), withKey), "phc_env");
    EXPECT_EQ(productAnalyticsKey(envOf({{"POSTHOG_API_KEY", ""}}), withKey), "phc_bundle");
    EXPECT_EQ(productAnalyticsKey(envOf({}), emptyKey), "");
    EXPECT_EQ(productAnalyticsKey(envOf({}), BundleInfo(std::nullopt, {})), std::nullopt);
}

TEST(ProductAnalytics, ConfigureSetsTheClientUpOnlyWithAKeyAndNotDisabled) {
    BundleInfo bundle(std::string("id"), {{"PostHogAPIKey", "phc_bundle"},
                                          {platform::kPostHogHostKey, "https://ingest.example"},
                                          {"CFBundleShortVersionString", "3.1"}});
    BundleInfo emptyKey(std::string("id"), {{"PostHogAPIKey", ""}});
    struct Case {
        std::map<std::string, std::string> env;
        const BundleInfo* bundle;
        bool setUp;
    };
    const Case cases[] = {
        {{}, &bundle, true},
        {{{"POSTHOG_API_KEY", ""}}, &bundle, true},
        {{}, &emptyKey, false},
        {{{"POSTHOG_DISABLED", "1"}}, &bundle, false},
        {{{"POSTHOG_DISABLED", "true"}}, &bundle, true},
        {{{"POSTHOG_DISABLED", "1"}}, &emptyKey, false},
    };
    for (const auto& c : cases) {
        RecordingClientScope recording;
        bool factoryCalled = false;
        configureProductAnalytics(envOf(c.env), *c.bundle, [&] {
            factoryCalled = true;
            return std::shared_ptr<platform::ProductAnalyticsClient>();
        });
        EXPECT_FALSE(factoryCalled);  // a client is installed already (and this is a test run)
        EXPECT_EQ(recording.client->isSetUp(), c.setUp);
        if (!c.setUp) {
            EXPECT_TRUE(recording.client->registrations().empty());
            continue;
        }
        auto cfg = *recording.client->config();
        EXPECT_EQ(cfg.apiKey, "phc_bundle");
        EXPECT_EQ(cfg.host, "https://ingest.example");
        EXPECT_FALSE(cfg.captureApplicationLifecycleEvents);
        EXPECT_FALSE(cfg.captureScreenViews);
        EXPECT_TRUE(cfg.preloadFeatureFlags);
        EXPECT_TRUE(cfg.sendFeatureFlagEvent);
        EXPECT_FALSE(cfg.errorTrackingAutoCapture);
        EXPECT_TRUE(cfg.errorTrackingExceptionSteps);
        EXPECT_FALSE(cfg.debug);
        ASSERT_EQ(recording.client->registrations().size(), 1u);
        EXPECT_EQ(recording.client->registrations()[0].at("app_release"), "3.1+unknown");
    }
}

TEST(ProductAnalytics, ConfigureInstallsNoNetworkClientUnderTests) {
    auto before = productAnalyticsClient();
    bool factoryCalled = false;
    configureProductAnalytics(envOf({{"POSTHOG_API_KEY", "k"}, {"POSTHOG_HOST", "https://x.example"}}),
                              BundleInfo(std::string("id"), {}), [&] {
                                  factoryCalled = true;
                                  return std::make_shared<RecordingProductAnalyticsClient>();
                              });
    EXPECT_FALSE(factoryCalled);
    EXPECT_EQ(productAnalyticsClient(), before);
}

TEST(ProductAnalytics, TrackedPropertiesTurnKnownNumericKeysIntoNumbers) {
    auto p = productAnalyticsProperties({{"wordCount", "12"},
                                         {"input_tokens", "unknown"},
                                         {"http_status", "none"},
                                         {"stepNumber", " 3"},
                                         {"ai_total_ms", "inf"},
                                         {"url_error_code", "nan"},
                                         {"durationSeconds", "2.5"},
                                         {"total_transcriptions", "-1009"},
                                         {"modelId", "12"}});
    EXPECT_TRUE(p.at("wordCount").is_number_float());
    EXPECT_DOUBLE_EQ(p.at("wordCount").get<double>(), 12.0);
    EXPECT_EQ(p.at("input_tokens"), "unknown");
    EXPECT_EQ(p.at("http_status"), "none");
    EXPECT_EQ(p.at("stepNumber"), " 3");
    EXPECT_EQ(p.at("ai_total_ms"), "inf");
    EXPECT_EQ(p.at("url_error_code"), "nan");
    EXPECT_DOUBLE_EQ(p.at("durationSeconds").get<double>(), 2.5);
    EXPECT_DOUBLE_EQ(p.at("total_transcriptions").get<double>(), -1009);
    EXPECT_EQ(p.at("modelId"), "12");  // not a numeric key
}

TEST(ProductAnalytics, EventCaptureIsSkippedUnderTestsAndBaseWins) {
    RecordingClientScope recording;
    captureProductAnalyticsEvent("Dictation.completed", {{"outcome", "cancelled"}});
    EXPECT_TRUE(recording.client->captures().empty());

    ScopedTestHostOverride off(false);
    captureProductAnalyticsEvent("Dictation.completed", {{"environment", "staging"}, {"outcome", "cancelled"}});
    auto captures = recording.client->captures();
    ASSERT_EQ(captures.size(), 1u);
    EXPECT_EQ(captures[0].event, "Dictation.completed");
    EXPECT_EQ(captures[0].properties.at("environment"), "production");
    EXPECT_EQ(captures[0].properties.at("outcome"), "cancelled");
    EXPECT_EQ(captures[0].properties.at("app_version"), base().at("app_version"));
}

TEST(ProductAnalytics, ExceptionCaptureRedactsTextsEvenUnderTests) {
    RecordingClientScope recording;
    platform::ReportedError error{"ASRService.TranscriptionError", 7,
                                  "Upload for jane@example.com failed: Bearer abc.def", std::nullopt,
                                  {{"NSUnderlyingError", "secret stuff"}}};
    captureProductAnalyticsException(error, {{"source", "ASRService"},
                                             {"detail", "key sk-abcdefghijklmnop"},
                                             {"timeout_seconds", 2.5},
                                             {"app_version", "0.0"}});
    auto ex = recording.client->exceptions();
    ASSERT_EQ(ex.size(), 1u);
    EXPECT_EQ(ex[0].error.domain, "ASRService.TranscriptionError");
    EXPECT_EQ(ex[0].error.code, 7);
    EXPECT_EQ(ex[0].error.localizedDescription, "Upload for <email-redacted> failed: Bearer [REDACTED]");
    EXPECT_FALSE(ex[0].error.debugDescription.has_value());
    EXPECT_TRUE(ex[0].error.otherInfo.empty());
    EXPECT_EQ(ex[0].properties.at("detail"), "key [REDACTED]");
    EXPECT_EQ(ex[0].properties.at("timeout_seconds"), 2.5);
    EXPECT_EQ(ex[0].properties.at("app_version"), base().at("app_version"));

    auto withDebug = redactedError({"D", 1, "ok", "at /Users/kim/file", {}});
    EXPECT_EQ(withDebug.debugDescription, "at /Users/<user>/file");
}

TEST(ProductAnalytics, PasteOutcomeProperties) {
    struct Case {
        TextInsertionOutcome outcome;
        AnalyticsProperties expected;
    };
    const Case cases[] = {
        {TextInsertionOutcome::pasteCommandPosted(), {{"outcome", "paste_command_posted"}}},
        {TextInsertionOutcome::cancelled(), {{"outcome", "cancelled"}}},
        {TextInsertionOutcome::emptyText(), {{"outcome", "empty_result"}}},
        {TextInsertionOutcome::failed(TextInsertionFailure::targetUnavailable),
         {{"outcome", "failed"}, {"failure_reason", "targetUnavailable"}}},
        {TextInsertionOutcome::failed(TextInsertionFailure::clipboardBusy),
         {{"outcome", "failed"}, {"failure_reason", "clipboardBusy"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(pasteOutcomeEventProperties(c.outcome), c.expected);
}

TEST(ProductAnalytics, AIGenerationProperties) {
    std::map<std::string, std::string> profile = {{"ai_model", "gpt-x"}, {"endpoint_profile", "openrouter"}};
    auto failed = aiGenerationEventProperties(profile, "trace-1", -20, std::nullopt, "timeout", 504);
    EXPECT_EQ(failed.at("$ai_trace_id"), "trace-1");
    EXPECT_EQ(failed.at("$ai_model"), "gpt-x");
    EXPECT_EQ(failed.at("$ai_provider"), "openrouter");
    EXPECT_DOUBLE_EQ(failed.at("$ai_latency").get<double>(), 0.0);
    EXPECT_EQ(failed.at("$ai_is_error"), true);
    EXPECT_EQ(failed.at("$ai_error"), "timeout");
    EXPECT_EQ(failed.at("$ai_http_status"), 504);
    EXPECT_EQ(failed.at("operation"), "dictation_post_processing");
    EXPECT_EQ(failed.at("measurement_scope"), "logical_operation_including_retries");
    EXPECT_FALSE(failed.contains("attempt_count"));

    auto unknown = aiGenerationEventProperties({}, "t", 1500, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(unknown.at("$ai_model"), "unknown");
    EXPECT_EQ(unknown.at("$ai_provider"), "unknown");
    EXPECT_DOUBLE_EQ(unknown.at("$ai_latency").get<double>(), 1.5);
    EXPECT_EQ(unknown.at("$ai_is_error"), false);
    EXPECT_FALSE(unknown.contains("$ai_error"));
    EXPECT_FALSE(unknown.contains("$ai_http_status"));

    for (double badCost : {-0.01, std::numeric_limits<double>::infinity(), std::nan("")}) {
        AIProcessingResult usage;
        usage.cost = badCost;
        usage.inputTokens = 10;
        usage.cachedInputTokens = 4;
        usage.attemptCount = 2;
        auto p = aiGenerationEventProperties(profile, "t", 10, usage, std::nullopt, std::nullopt);
        EXPECT_FALSE(p.contains("$ai_total_cost_usd"));
        EXPECT_FALSE(p.contains("$ai_cost_passthrough"));
        EXPECT_EQ(p.at("$ai_input_tokens"), 10);
        EXPECT_FALSE(p.contains("$ai_output_tokens"));
        EXPECT_EQ(p.at("$ai_cache_read_input_tokens"), 4);
        EXPECT_EQ(p.at("attempt_count"), 2);
    }
    AIProcessingResult paid;
    paid.text = "rewritten";
    paid.cost = 0.0025;
    paid.outputTokens = 7;
    paid.attemptCount = 1;
    auto p = aiGenerationEventProperties(profile, "t", 10, paid, std::nullopt, std::nullopt);
    EXPECT_DOUBLE_EQ(p.at("$ai_total_cost_usd").get<double>(), 0.0025);
    EXPECT_EQ(p.at("$ai_cost_passthrough"), true);
    EXPECT_EQ(p.at("$ai_output_tokens"), 7);
}

TEST(ProductAnalytics, SuperPropertiesFromSettingsAndMachine) {
    MachineFacts machine{"ThinkPad X1", "x86_64", 16ull << 30};
    AnalyticsSettingsSnapshot s;
    s.voiceModelProperties = {{"voice_model_artifact", "tdt"}, {"voice_model_variant", "int8"}};
    s.effectiveAIModel = "google/gemini";
    auto p = analyticsSuperProperties(s, machine);
    EXPECT_EQ(p.size(), 23u);
    EXPECT_EQ(p.at("voice_model"), "Parakeet Ultra");
    EXPECT_EQ(p.at("ai_provider"), "openrouter");
    EXPECT_EQ(p.at("has_context_enabled"), true);
    EXPECT_EQ(p.at("context_source_count"), 3);
    EXPECT_EQ(p.at("press_and_hold"), "toggle");
    EXPECT_EQ(p.at("recording_activation_mode"), "toggle");
    EXPECT_EQ(p.at("press_and_hold_enabled"), false);
    EXPECT_EQ(p.at("mac_model"), "ThinkPad X1");
    EXPECT_EQ(p.at("cpu_arch"), "x86_64");
    EXPECT_EQ(p.at("ram_gb"), 16);
    EXPECT_EQ(p.at("ai_model"), "google/gemini");
    EXPECT_EQ(p.at("ai_speed_tier"), "balanced");
    EXPECT_EQ(p.at("has_custom_endpoint"), false);
    EXPECT_EQ(p.at("has_custom_prompt"), false);
    EXPECT_EQ(p.at("overlay_style"), "terminal");
    EXPECT_EQ(p.at("language_mode"), "multiLanguage");
    EXPECT_EQ(p.at("voice_model_artifact"), "tdt");

    struct Case {
        std::optional<std::string> provider;
        std::string expected;
        bool custom;
    };
    for (const Case& c : {Case{"chatgpt", "chatgpt", false}, Case{"custom", "custom", true},
                          Case{"Custom", "openrouter", false}, Case{"bogus", "openrouter", false},
                          Case{std::nullopt, "openrouter", false}}) {
        AnalyticsSettingsSnapshot t;
        t.selectedAIProvider = c.provider;
        auto q = analyticsSuperProperties(t, machine);
        EXPECT_EQ(q.at("ai_provider"), c.expected);
        EXPECT_EQ(q.at("has_custom_endpoint"), c.custom);
    }

    AnalyticsSettingsSnapshot other;
    other.systemPrompt = "  \n\t ";
    other.pressAndHoldMode = true;
    other.captureClipboard = false;
    other.captureWindowInfo = false;
    other.captureScreenText = false;
    other.captureTextBoxContext = false;
    other.overlayStyle = "current";
    other.selectedVoiceModel = "Parakeet v3";
    auto q = analyticsSuperProperties(other, MachineFacts{"m", "arm64", (8ull << 30) + (1ull << 29)});
    EXPECT_EQ(q.at("has_custom_prompt"), false);
    EXPECT_EQ(q.at("press_and_hold"), "hold");
    EXPECT_EQ(q.at("has_context_enabled"), false);
    EXPECT_EQ(q.at("context_source_count"), 0);
    EXPECT_EQ(q.at("overlay_style"), "current");
    EXPECT_EQ(q.at("voice_model"), "Parakeet v3");
    EXPECT_EQ(q.at("ram_gb"), 8);
    other.systemPrompt = " Be brief. ";
    EXPECT_EQ(analyticsSuperProperties(other, MachineFacts{}).at("has_custom_prompt"), true);
}

TEST(ProductAnalytics, SuperPropertyRegistrationIsSkippedUnderTests) {
    RecordingClientScope recording;
    AnalyticsProperties props = {{"voice_model", "Parakeet Ultra"}, {"ai_enabled", false}};
    registerAnalyticsSuperProperties(props);
    EXPECT_TRUE(recording.client->registrations().empty());
    EXPECT_TRUE(recording.client->captures().empty());

    ScopedTestHostOverride off(false);
    registerAnalyticsSuperProperties(props);
    ASSERT_EQ(recording.client->registrations().size(), 1u);
    EXPECT_EQ(recording.client->registrations()[0], props);
    ASSERT_EQ(recording.client->captures().size(), 1u);
    EXPECT_EQ(recording.client->captures()[0].event, "$set");
    EXPECT_TRUE(recording.client->captures()[0].properties.empty());
    EXPECT_EQ(recording.client->captures()[0].personProperties, props);
}

TEST(ProductAnalytics, MachineFactsReportTheRealArchitecture) {
    struct utsname names {};
    ASSERT_EQ(uname(&names), 0);
    const std::string machine = names.machine;
    auto facts = MachineFacts::current();
    EXPECT_EQ(facts.cpuArchitecture, machine == "aarch64" ? "arm64" : machine);
    EXPECT_GT(facts.physicalMemoryBytes, 0u);
    EXPECT_FALSE(facts.hardwareModel.empty());
}
