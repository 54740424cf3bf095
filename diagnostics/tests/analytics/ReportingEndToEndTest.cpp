// The reporting paths from the application's calls to the services' HTTP
// APIs, against loopback peers started here: an error logged through the
// debug logger, and a tracked event with its telemetry signal.
#include "diagnostics/Analytics.h"
#include "diagnostics/DebugLogger.h"
#include "diagnostics/ProductAnalytics.h"
#include "diagnostics/RecordingErrorReportSink.h"
#include "diagnostics/SentryService.h"
#include "platform/defaults/InMemoryUserDefaults.h"
#include "platform/http/testing/LoopbackServer.h"
#include "runtime/ManualExecutor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

using namespace zorel;

namespace {

platform::BackgroundRunner inlineRunner() {
    return [](std::function<void()> job) { job(); };
}

// Sets environment variables for the scope and restores the old values.
class ScopedEnv {
public:
    ScopedEnv(std::initializer_list<std::pair<const char*, std::string>> values) {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name);
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            setenv(name, value.c_str(), 1);
        }
    }
    ~ScopedEnv() {
        for (const auto& [name, old] : saved_) {
            if (old) {
                setenv(name.c_str(), old->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

nlohmann::json envelopeEvent(const std::string& body) {
    std::istringstream in(body);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(line);
    return nlohmann::json::parse(lines.at(2));
}

}  // namespace

TEST(ReportingEndToEnd, LoggedErrorReachesTheErrorReportServiceScrubbed) {
    platform::testkit::LoopbackServer server;
    ScopedTestHostOverride outsideTests(false);
    ScopedEnv env({{"SENTRY_DSN", "http://publickey@127.0.0.1:" + std::to_string(server.port()) + "/7"}});
    auto previous = SentryService::client();
    ASSERT_TRUE(SentryService::startReporting(inlineRunner()));
    ScopedErrorReportSink sink(SentryService::makeErrorReportSink());

    DebugLogger::shared().log("sync failed for ann@example.com in /home/ann/.config (end to end)",
                              DebugLogger::LogLevel::error, "SettingsSync");
    auto requests = server.waitForRequests(1);
    SentryService::setClient(previous);

    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/api/7/envelope/");
    auto event = envelopeEvent(requests[0].body);
    EXPECT_EQ(event["message"]["formatted"], "[SettingsSync] sync failed for <email-redacted> in /home/<user>/.config (end to end)");
    EXPECT_EQ(event["level"], "error");
    EXPECT_EQ(event["tags"]["log.source"], "SettingsSync");
    EXPECT_EQ(event["environment"], "production");
    EXPECT_FALSE(event.contains("user"));
    // The capturing thread's binary path is scrubbed like any file name.
    for (const auto& frame : event["threads"]["values"][0]["stacktrace"]["frames"]) {
        EXPECT_EQ(frame.value("filename", "").find("/home/ann/"), std::string::npos);
    }
}

TEST(ReportingEndToEnd, TrackedEventReachesBothServices) {
    platform::testkit::LoopbackServer analytics;
    platform::testkit::LoopbackServer telemetry;
    auto dataHome = std::filesystem::temp_directory_path() / ("zorel-e2e-" + std::to_string(::getpid()));
    ScopedTestHostOverride outsideTests(false);
    ScopedEnv env({{"POSTHOG_API_KEY", "phc_e2e"},
                   {"POSTHOG_HOST", analytics.baseUrl()},
                   {"TELEMETRYDECK_APP_ID", "E2E-APP"},
                   {"TELEMETRYDECK_URL", telemetry.baseUrl() + "/v2/"},
                   {"XDG_DATA_HOME", dataHome.string()}});
    auto previousProduct = productAnalyticsClient();
    auto previousTelemetry = Analytics::telemetryClient();
    auto main = std::make_shared<runtime::ManualExecutor>();
    auto background = std::make_shared<runtime::ManualExecutor>();
    platform::InMemoryUserDefaults defaults;
    Analytics::Dependencies deps;
    deps.defaults = &defaults;
    deps.queue = background;
    deps.background = background;
    deps.main = main;
    deps.dictationCompleted = [](std::int64_t, Analytics::Clock::time_point) {};
    auto previousDeps = Analytics::installDependencies(deps);

    configureProductAnalytics(inlineRunner());
    ASSERT_TRUE(Analytics::configureTelemetrySignals(inlineRunner()));
    Analytics::track("QuickAction.triggered", {{"actionName", "Search"}, {"actionType", "web"}});
    while (background->runUntilIdle() + main->runUntilIdle() > 0) {
    }

    Analytics::installDependencies(previousDeps);
    setProductAnalyticsClient(previousProduct);
    Analytics::setTelemetryClient(previousTelemetry);
    std::filesystem::remove_all(dataHome);

    auto signals = telemetry.waitForRequests(1);
    ASSERT_EQ(signals.size(), 1u);
    auto signal = nlohmann::json::parse(signals[0].body).at(0);
    EXPECT_EQ(signal["appID"], "E2E-APP");
    EXPECT_EQ(signal["type"], "QuickAction.triggered");
    EXPECT_EQ(signal["payload"]["actionName"], "Search");

    // The flag preload, then the event batch.
    auto requests = analytics.waitForRequests(2);
    std::vector<std::string> batchEvents;
    for (const auto& r : requests) {
        if (r.path != "/batch/") continue;
        auto body = nlohmann::json::parse(r.body);
        EXPECT_EQ(body["api_key"], "phc_e2e");
        for (const auto& e : body["batch"]) {
            batchEvents.push_back(e["event"]);
            EXPECT_EQ(e["properties"]["environment"], "production");
            EXPECT_EQ(e["properties"]["actionType"], "web");
        }
    }
    EXPECT_EQ(batchEvents, std::vector<std::string>{"QuickAction.triggered"});
}
