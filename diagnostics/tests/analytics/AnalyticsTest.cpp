#include "diagnostics/Analytics.h"
#include "diagnostics/ProductAnalytics.h"
#include "platform/defaults/InMemoryUserDefaults.h"
#include "platform/productanalytics/RecordingProductAnalyticsClient.h"
#include "platform/telemetry/RecordingTelemetrySignalClient.h"
#include "runtime/ManualExecutor.h"
#include "runtime/Runtime.h"
#include "runtime/SerialExecutor.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace zorel;
using platform::DefaultsDate;

namespace {

// Every executor is manual and the clock is fixed, so each step of the
// service runs on the test's thread in a known order.
class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Analytics::Dependencies d;
        d.defaults = &defaults;
        d.queue = queue;
        d.background = background;
        d.main = main;
        d.now = [this] { return now; };
        d.dictationCompleted = [this](std::int64_t n, Analytics::Clock::time_point t) {
            handedOver.emplace_back(n, t);
        };
        previous = Analytics::installDependencies(d);
        previousTelemetry = Analytics::setTelemetryClient(telemetry);
        previousProduct = setProductAnalyticsClient(product);
        Analytics::clearRollingSamples();
    }
    void TearDown() override {
        Analytics::installDependencies(previous);
        Analytics::setTelemetryClient(previousTelemetry);
        setProductAnalyticsClient(previousProduct);
    }
    void runAll() {
        while (queue->runUntilIdle() + background->runUntilIdle() + main->runUntilIdle() > 0) {
        }
    }
    std::vector<std::string> productEvents() const {
        std::vector<std::string> names;
        for (const auto& c : product->captures()) names.push_back(c.event);
        return names;
    }
    std::vector<std::string> signalNames() const {
        std::vector<std::string> names;
        for (const auto& s : telemetry->signals()) names.push_back(s.name);
        return names;
    }

    platform::InMemoryUserDefaults defaults;
    std::shared_ptr<runtime::ManualExecutor> queue = std::make_shared<runtime::ManualExecutor>();
    std::shared_ptr<runtime::ManualExecutor> background = std::make_shared<runtime::ManualExecutor>();
    std::shared_ptr<runtime::ManualExecutor> main = std::make_shared<runtime::ManualExecutor>();
    Analytics::Clock::time_point now = Analytics::Clock::time_point(std::chrono::seconds(1'800'000'000));
    std::vector<std::pair<std::int64_t, Analytics::Clock::time_point>> handedOver;
    std::shared_ptr<platform::RecordingTelemetrySignalClient> telemetry =
        std::make_shared<platform::RecordingTelemetrySignalClient>();
    std::shared_ptr<platform::RecordingProductAnalyticsClient> product =
        std::make_shared<platform::RecordingProductAnalyticsClient>();
    Analytics::Dependencies previous;
    std::shared_ptr<platform::TelemetrySignalClient> previousTelemetry;
    std::shared_ptr<platform::ProductAnalyticsClient> previousProduct;
};

}  // namespace

TEST_F(AnalyticsTest, UnderTestsNothingIsSentButCountersCount) {
    Analytics::track("Transcription.completed", {{"wordCount", "3"}});
    defaults.set(Analytics::Key::transcriptionCount, std::int64_t{9});
    Analytics::recordTranscription();
    Analytics::recordSessionStart();
    Analytics::trackInstallIfNeeded();
    runAll();
    EXPECT_TRUE(telemetry->signals().empty());
    EXPECT_TRUE(product->captures().empty());
    EXPECT_EQ(defaults.integerValue(Analytics::Key::transcriptionCount), 10);
    EXPECT_TRUE(defaults.dateValue(Analytics::Key::lastSessionDate).has_value());
    EXPECT_EQ(defaults.boolValue(Analytics::Key::installTracked), true);
    ASSERT_EQ(handedOver.size(), 1u);
    EXPECT_EQ(handedOver[0].first, 10);
}

TEST_F(AnalyticsTest, TrackSendsSignalFirstThenProductEventWithBaseProperties) {
    ScopedTestHostOverride off(false);
    Analytics::track("Transcription.completed",
                     {{"wordCount", "12"}, {"modelId", "Parakeet Ultra"}, {"app_version", "spoofed"}});
    background->runUntilIdle();
    ASSERT_EQ(telemetry->signals().size(), 1u);
    EXPECT_TRUE(product->captures().empty());  // the capture waits for the main actor
    const auto signal = telemetry->signals()[0];
    EXPECT_EQ(signal.name, "Transcription.completed");
    EXPECT_EQ(signal.parameters.at("app_version"), "spoofed");
    EXPECT_EQ(signal.parameters.at("wordCount"), "12");
    main->runUntilIdle();
    ASSERT_EQ(product->captures().size(), 1u);
    const auto capture = product->captures()[0];
    EXPECT_EQ(capture.event, "Transcription.completed");
    EXPECT_DOUBLE_EQ(capture.properties.at("wordCount").get<double>(), 12.0);
    EXPECT_EQ(capture.properties.at("modelId"), "Parakeet Ultra");
    EXPECT_EQ(capture.properties.at("app_version"),
              analyticsBaseProperties(appShortVersion(), appBuildNumber()).at("app_version"));
    EXPECT_EQ(capture.properties.at("environment"), "production");
}

TEST_F(AnalyticsTest, ExcludedEventIsATelemetrySignalOnly) {
    ScopedTestHostOverride off(false);
    Analytics::track("AI.Processing.started", {{"ai_provider", "openrouter"}});
    Analytics::track("AI.Processing.completed", {{"ai_provider", "openrouter"}});
    runAll();
    EXPECT_EQ(signalNames(), (std::vector<std::string>{"AI.Processing.started", "AI.Processing.completed"}));
    EXPECT_EQ(productEvents(), std::vector<std::string>{"AI.Processing.completed"});
}

TEST_F(AnalyticsTest, MilestonesAtTheGivenTotalsOnly) {
    ScopedTestHostOverride off(false);
    struct Case {
        const char* counterKey;
        void (*record)();
        const char* event;
    };
    const Case cases[] = {
        {Analytics::Key::transcriptionCount, &Analytics::recordTranscription, "Engagement.transcriptionMilestone"},
        {Analytics::Key::aiProcessingCount, &Analytics::recordAIProcessing, "Engagement.aiProcessingMilestone"},
    };
    for (const auto& c : cases) {
        std::vector<std::int64_t> milestones;
        auto before = product->captures().size();
        for (std::int64_t start : {0, 9, 49, 9998, 9999}) {
            defaults.set(c.counterKey, start);
            c.record();
            runAll();
        }
        auto captures = product->captures();
        for (size_t i = before; i < captures.size(); ++i) {
            ASSERT_EQ(captures[i].event, c.event);
            EXPECT_EQ(captures[i].properties.at("totalCount"), captures[i].properties.at("milestone"));
            EXPECT_TRUE(captures[i].properties.at("milestone").is_number_integer());
            milestones.push_back(captures[i].properties.at("milestone").get<std::int64_t>());
        }
        EXPECT_EQ(milestones, (std::vector<std::int64_t>{10, 50, 10000})) << c.event;
        defaults.set(c.counterKey, std::int64_t{10000});
        c.record();
        runAll();
        EXPECT_EQ(product->captures().size(), captures.size()) << "no milestone beyond 10000";
        EXPECT_EQ(defaults.integerValue(c.counterKey), 10001);
    }
    EXPECT_TRUE(telemetry->signals().empty());  // milestones are product analytics only
}

TEST_F(AnalyticsTest, TranscriptionStampsTimeAndHandsOverOnTheMainActor) {
    Analytics::recordTranscription();
    queue->runUntilIdle();
    EXPECT_EQ(defaults.integerValue(Analytics::Key::transcriptionCount), 1);
    auto stamped = defaults.dateValue(Analytics::Key::lastTranscriptionDate);
    ASSERT_TRUE(stamped.has_value());
    EXPECT_EQ(*stamped, DefaultsDate::fromTimePoint(now));
    EXPECT_TRUE(handedOver.empty());
    main->runUntilIdle();
    ASSERT_EQ(handedOver.size(), 1u);
    EXPECT_EQ(handedOver[0].first, 1);
    EXPECT_EQ(handedOver[0].second, now);
}

TEST_F(AnalyticsTest, SessionStartAtMostOncePerHour) {
    ScopedTestHostOverride off(false);
    using std::chrono::minutes;
    struct Case {
        std::optional<Analytics::Clock::duration> lastAgo;  // none: never recorded
        bool sent;
    };
    const Case cases[] = {
        {std::nullopt, true},
        {minutes(59), false},
        {minutes(60), true},
        {-minutes(5), true},  // stored date in the future
    };
    for (const auto& c : cases) {
        defaults.remove(Analytics::Key::lastSessionDate);
        std::optional<DefaultsDate> stored;
        if (c.lastAgo) {
            stored = DefaultsDate::fromTimePoint(now - *c.lastAgo);
            defaults.set(Analytics::Key::lastSessionDate, *stored);
        }
        auto before = telemetry->signals().size();
        Analytics::recordSessionStart();
        runAll();
        EXPECT_EQ(telemetry->signals().size() - before, c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_EQ(telemetry->signals().back().name, "App.sessionStarted");
            EXPECT_TRUE(telemetry->signals().back().parameters.empty());
            EXPECT_EQ(defaults.dateValue(Analytics::Key::lastSessionDate), DefaultsDate::fromTimePoint(now));
        } else {
            EXPECT_EQ(defaults.dateValue(Analytics::Key::lastSessionDate), stored);
        }
    }
}

TEST_F(AnalyticsTest, InstallIsSentOnceAndTheDateNeverOverwritten) {
    ScopedTestHostOverride off(false);
    const DefaultsDate earlier = DefaultsDate::fromTimePoint(now - std::chrono::hours(24 * 30));
    defaults.set(Analytics::Key::installDate, earlier);
    Analytics::trackInstallIfNeeded();
    Analytics::trackInstallIfNeeded();
    runAll();
    EXPECT_EQ(signalNames(), std::vector<std::string>{"App.installed"});
    EXPECT_EQ(defaults.dateValue(Analytics::Key::installDate), earlier);

    defaults.remove(Analytics::Key::installTracked);
    Analytics::trackInstallIfNeeded();
    runAll();
    EXPECT_EQ(signalNames(), (std::vector<std::string>{"App.installed", "App.installed"}));
    EXPECT_EQ(defaults.dateValue(Analytics::Key::installDate), earlier);

    defaults.remove(Analytics::Key::installDate);
    Analytics::trackInstallIfNeeded();
    runAll();
    EXPECT_EQ(defaults.dateValue(Analytics::Key::installDate), DefaultsDate::fromTimePoint(now));
    EXPECT_EQ(telemetry->signals().size(), 2u);
}

TEST_F(AnalyticsTest, RollingSampleWindows) {
    Analytics::recordRollingSample(0, false, true);
    Analytics::recordRollingSample(5, true, false);
    Analytics::recordRollingSample(-3, false, false);
    Analytics::recordRollingSample(7, false, true);
    queue->runUntilIdle();
    EXPECT_EQ(Analytics::rollingSamples(), std::vector<std::int64_t>{7});
    EXPECT_EQ(Analytics::rollingOutcomes(), (std::vector<bool>{true, false, false, true}));
    for (int i = 1; i <= 61; ++i) Analytics::recordRollingSample(100 + i, false, i % 2 == 0);
    queue->runUntilIdle();
    auto samples = Analytics::rollingSamples();
    ASSERT_EQ(samples.size(), 60u);
    EXPECT_EQ(samples.front(), 102);
    EXPECT_EQ(samples.back(), 161);
    EXPECT_EQ(Analytics::rollingOutcomes().size(), 60u);
}

// Concurrent callers on the real serial queue never lose a count.
TEST_F(AnalyticsTest, ConcurrentCountsAreNotLost) {
    auto serial = std::make_shared<runtime::SerialExecutor>(runtime::backgroundExecutor(), "com.zorel.telemetry.throttle");
    Analytics::Dependencies d;
    d.defaults = &defaults;
    d.queue = serial;
    d.main = main;
    d.now = [this] { return now; };
    d.dictationCompleted = [](std::int64_t, Analytics::Clock::time_point) {};
    Analytics::installDependencies(d);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 50; ++i) {
                Analytics::recordTranscription();
                Analytics::recordAIProcessing();
            }
        });
    }
    for (auto& t : threads) t.join();
    std::promise<void> drained;
    serial->post([&] { drained.set_value(); });
    ASSERT_EQ(drained.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    main->runUntilIdle();
    EXPECT_EQ(defaults.integerValue(Analytics::Key::transcriptionCount), 200);
    EXPECT_EQ(defaults.integerValue(Analytics::Key::aiProcessingCount), 200);
}

TEST_F(AnalyticsTest, NoTelemetryClientIsConfiguredUnderTests) {
    setenv("TELEMETRYDECK_APP_ID", "APP", 1);
    setenv("TELEMETRYDECK_URL", "http://127.0.0.1:9/v2/", 1);
    bool ranAnything = false;
    const bool configured = Analytics::configureTelemetrySignals([&](std::function<void()>) { ranAnything = true; });
    unsetenv("TELEMETRYDECK_APP_ID");
    unsetenv("TELEMETRYDECK_URL");
    EXPECT_FALSE(configured);
    EXPECT_FALSE(ranAnything);
    EXPECT_EQ(Analytics::telemetryClient(), telemetry);
}
