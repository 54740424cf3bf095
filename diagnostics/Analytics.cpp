#include "diagnostics/Analytics.h"

#include "diagnostics/AnalyticsEvents.h"
#include "diagnostics/ProductAnalytics.h"
#include "diagnostics/internal/FeedbackHandoff.h"
#include "platform/defaults/JsonFileUserDefaults.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/http/CurlHttpTransport.h"
#include "platform/productanalytics/InstallationId.h"
#include "platform/telemetry/TelemetryDeckHttpClient.h"
#include "runtime/Runtime.h"
#include "runtime/SerialExecutor.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <set>

namespace zorel {
namespace {

using platform::DefaultsDate;

std::mutex& dependenciesMutex() {
    static auto* m = new std::mutex;  // never destroyed: pool jobs may run at exit
    return *m;
}

// Guarded by dependenciesMutex(); null until first use or installation.
std::shared_ptr<const Analytics::Dependencies>& dependenciesSlot() {
    static auto* slot = new std::shared_ptr<const Analytics::Dependencies>;
    return *slot;
}

// The serial queue "com.zorel.telemetry.throttle", created on first use.
std::shared_ptr<runtime::Executor> defaultQueue() {
    static const std::shared_ptr<runtime::Executor> queue =
        std::make_shared<runtime::SerialExecutor>(runtime::backgroundExecutor(), "com.zorel.telemetry.throttle");
    return queue;
}

// The installed dependencies with every empty field resolved to its default,
// so that nothing (the standard defaults file, the pool) is touched before
// it is needed.
std::shared_ptr<const Analytics::Dependencies> dependencies() {
    Analytics::Dependencies d;
    {
        std::lock_guard lock(dependenciesMutex());
        if (auto& slot = dependenciesSlot()) d = *slot;
    }
    if (!d.defaults) d.defaults = &platform::JsonFileUserDefaults::standard();
    if (!d.queue) d.queue = defaultQueue();
    if (!d.now) d.now = [] { return Analytics::Clock::now(); };
    if (!d.dictationCompleted) d.dictationCompleted = diagnostics_internal::defaultDictationCompletedHandler();
    return std::make_shared<const Analytics::Dependencies>(std::move(d));
}

std::shared_ptr<runtime::Executor> backgroundOf(const Analytics::Dependencies& d) {
    return d.background ? d.background : runtime::backgroundExecutor();
}

std::shared_ptr<runtime::Executor> mainOf(const Analytics::Dependencies& d) {
    return d.main ? d.main : runtime::mainExecutor();
}

// The sample windows; touched from the counters' queue (and tests).
struct SampleWindows {
    std::mutex mutex;  // guards both windows
    std::deque<std::int64_t> samples;
    std::deque<bool> outcomes;
};

SampleWindows& windows() {
    static auto* w = new SampleWindows;
    return *w;
}

std::atomic<std::shared_ptr<platform::TelemetrySignalClient>>& telemetrySlot() {
    // Never destroyed: reports may still arrive from pool threads at exit.
    static auto* slot =
        new std::atomic<std::shared_ptr<platform::TelemetrySignalClient>>(std::make_shared<platform::NoopTelemetrySignalClient>());
    return *slot;
}

std::optional<std::string> deploymentValue(const char* envName, const char* bundleKey) {
    if (const char* v = std::getenv(envName); v && *v) return std::string(v);
    return platform::BundleInfo::main().infoValue(bundleKey);
}

bool isMilestone(std::int64_t n) {
    return std::find(Analytics::kMilestoneTotals.begin(), Analytics::kMilestoneTotals.end(), n) !=
           Analytics::kMilestoneTotals.end();
}

}  // namespace

Analytics::Dependencies Analytics::defaultDependencies() {
    Dependencies d;
    d.defaults = &platform::JsonFileUserDefaults::standard();
    d.queue = defaultQueue();
    d.now = [] { return Clock::now(); };
    d.dictationCompleted = diagnostics_internal::defaultDictationCompletedHandler();
    return d;
}

Analytics::Dependencies Analytics::installDependencies(Dependencies next) {
    std::lock_guard lock(dependenciesMutex());
    auto& slot = dependenciesSlot();
    Dependencies previous = slot ? *slot : Dependencies{};
    slot = std::make_shared<const Dependencies>(std::move(next));
    return previous;
}

bool Analytics::isExcludedFromProductAnalytics(const std::string& name) {
    static const std::set<std::string> excluded = {AnalyticsEvent::aiProcessingStarted};
    return excluded.count(name) > 0;
}

void Analytics::track(const std::string& name, const std::map<std::string, std::string>& properties) {
    if (isRunningUnderTests()) return;
    auto deps = dependencies();
    auto main = mainOf(*deps);
    backgroundOf(*deps)->post([name, properties, main] {
        // The signal always goes before the product-analytics capture.
        telemetryClient()->signal(name, properties);
        main->post([name, properties] {
            if (isExcludedFromProductAnalytics(name)) return;
            auto converted = productAnalyticsProperties(properties);
            if (!isRunningUnderTests()) captureProductAnalyticsEvent(name, converted);
        });
    });
}

void Analytics::recordTranscription() {
    auto deps = dependencies();
    deps->queue->post([deps] {
        auto& d = *deps->defaults;
        const std::int64_t n = d.integerOr(Key::transcriptionCount, 0) + 1;
        d.set(Key::transcriptionCount, n);
        const auto now = deps->now();
        d.set(Key::lastTranscriptionDate, DefaultsDate::fromTimePoint(now));
        if (isMilestone(n)) sendMilestone(MilestoneKind::transcription, n);
        if (auto handOver = deps->dictationCompleted) {
            mainOf(*deps)->post([handOver = std::move(handOver), n, now] { handOver(n, now); });
        }
    });
}

void Analytics::recordAIProcessing() {
    auto deps = dependencies();
    deps->queue->post([deps] {
        auto& d = *deps->defaults;
        const std::int64_t n = d.integerOr(Key::aiProcessingCount, 0) + 1;
        d.set(Key::aiProcessingCount, n);
        if (isMilestone(n)) sendMilestone(MilestoneKind::aiProcessing, n);
    });
}

void Analytics::sendMilestone(MilestoneKind kind, std::int64_t total) {
    const char* event = nullptr;
    switch (kind) {
        case MilestoneKind::transcription: event = AnalyticsEvent::transcriptionMilestone; break;
        case MilestoneKind::aiProcessing: event = AnalyticsEvent::aiProcessingMilestone; break;
    }
    if (isRunningUnderTests()) return;
    captureProductAnalyticsEvent(event, {{AnalyticsProperty::milestone, total}, {AnalyticsProperty::totalCount, total}});
}

void Analytics::recordSessionStart() {
    auto deps = dependencies();
    deps->queue->post([deps] {
        auto& d = *deps->defaults;
        const auto now = deps->now();
        const auto last = d.dateValue(Key::lastSessionDate);
        // No stored date is the distant past: a new session.
        const bool newSession = [&] {
            if (!last) return true;
            const double elapsed = DefaultsDate::fromTimePoint(now).secondsSinceReferenceDate -
                                   last->secondsSinceReferenceDate;
            return elapsed >= kSessionIntervalSeconds || elapsed < 0;
        }();
        if (!newSession) return;
        d.set(Key::lastSessionDate, DefaultsDate::fromTimePoint(now));
        track(AnalyticsEvent::appSessionStarted);
    });
}

void Analytics::trackInstallIfNeeded() {
    auto deps = dependencies();
    deps->queue->post([deps] {
        auto& d = *deps->defaults;
        if (!d.contains(Key::installDate)) d.set(Key::installDate, DefaultsDate::fromTimePoint(deps->now()));
        if (!d.boolOr(Key::installTracked, false)) {
            d.set(Key::installTracked, true);
            track(AnalyticsEvent::appInstalled);
        }
    });
}

void Analytics::recordRollingSample(std::int64_t value, bool skip, bool outcome) {
    auto deps = dependencies();
    deps->queue->post([value, skip, outcome] {
        auto& w = windows();
        std::lock_guard lock(w.mutex);
        if (!skip && value > 0) {
            w.samples.push_back(value);
            while (w.samples.size() > kSampleWindowSize) w.samples.pop_front();
        }
        w.outcomes.push_back(outcome);
        while (w.outcomes.size() > kSampleWindowSize) w.outcomes.pop_front();
    });
}

std::vector<std::int64_t> Analytics::rollingSamples() {
    auto& w = windows();
    std::lock_guard lock(w.mutex);
    return {w.samples.begin(), w.samples.end()};
}

std::vector<bool> Analytics::rollingOutcomes() {
    auto& w = windows();
    std::lock_guard lock(w.mutex);
    return {w.outcomes.begin(), w.outcomes.end()};
}

void Analytics::clearRollingSamples() {
    auto& w = windows();
    std::lock_guard lock(w.mutex);
    w.samples.clear();
    w.outcomes.clear();
}

std::shared_ptr<platform::TelemetrySignalClient> Analytics::telemetryClient() { return telemetrySlot().load(); }

std::shared_ptr<platform::TelemetrySignalClient> Analytics::setTelemetryClient(
    std::shared_ptr<platform::TelemetrySignalClient> client) {
    if (!client) client = std::make_shared<platform::NoopTelemetrySignalClient>();
    return telemetrySlot().exchange(std::move(client));
}

bool Analytics::configureTelemetrySignals(platform::BackgroundRunner runner) {
    if (isRunningUnderTests()) return false;
    auto appID = deploymentValue("TELEMETRYDECK_APP_ID", platform::kTelemetryDeckAppIDKey);
    auto url = deploymentValue("TELEMETRYDECK_URL", platform::kTelemetryDeckURLKey);
    if (!appID || appID->empty() || !url || url->empty()) return false;
    auto client =
        std::make_shared<platform::TelemetryDeckHttpClient>(std::make_shared<platform::CurlHttpTransport>(), std::move(runner));
    client->configure({*appID, *url, platform::loadOrCreateInstallationId(platform::defaultInstallationIdPath()), false});
    if (!client->isConfigured()) return false;
    setTelemetryClient(client);
    return true;
}

platform::BackgroundRunner backgroundReportingRunner() {
    return [](std::function<void()> job) { runtime::backgroundExecutor()->post(std::move(job)); };
}

}  // namespace zorel
