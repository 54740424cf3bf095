#pragma once
// The one entry point for named usage events. Every event sent with track()
// goes out as a telemetry signal and, unless excluded, as a product-analytics
// event with the base properties merged in. Besides events it keeps usage
// counters in the user defaults, turns chosen totals into engagement
// milestones, records the install once and a session start at most once an
// hour, and hands each completed dictation to the feedback prompt.
//
//   Analytics::track("Transcription.completed", {{"wordCount", "12"}, ...});
//   Analytics::recordTranscription();
//
// Under a test run nothing is sent; the counters still count.
// Thread-safety: every operation may be called from any thread and returns
// at once. Counter, milestone, session, install and sample work runs one
// block at a time on the serial queue "com.zorel.telemetry.throttle"; the
// telemetry signal runs on the background pool and the product-analytics
// capture on the main actor.
#include "platform/defaults/UserDefaults.h"
#include "platform/http/SendQueue.h"
#include "platform/telemetry/TelemetrySignalClient.h"
#include "runtime/Executor.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zorel {

class Analytics {
public:
    using Clock = std::chrono::system_clock;
    enum class MilestoneKind { transcription, aiProcessing };

    // The user-defaults keys of the counters and markers.
    struct Key {
        static constexpr const char* installDate = "Zorel.installDate";
        static constexpr const char* installTracked = "TelemetryDeck.installTracked";
        static constexpr const char* lastSessionDate = "TelemetryDeck.lastSessionDate";
        static constexpr const char* transcriptionCount = "PostHog.transcriptionCount";
        static constexpr const char* lastTranscriptionDate = "Zorel.lastTranscriptionDate";
        static constexpr const char* aiProcessingCount = "PostHog.aiProcessingCount";
    };

    static constexpr std::array<std::int64_t, 9> kMilestoneTotals{10, 50, 100, 250, 500, 1000, 2500, 5000, 10000};
    static constexpr std::size_t kSampleWindowSize = 60;
    static constexpr double kSessionIntervalSeconds = 3600;

    static void track(const std::string& name, const std::map<std::string, std::string>& properties = {});
    static void recordTranscription();
    static void recordAIProcessing();
    static void recordSessionStart();
    static void trackInstallIfNeeded();
    // value: e.g. an AI run's total milliseconds; only positive, unskipped
    // values enter the sample window; the outcome always enters its window.
    static void recordRollingSample(std::int64_t value, bool skip, bool outcome);

    // Events that stay out of product analytics (telemetry signal only).
    static bool isExcludedFromProductAnalytics(const std::string& name);

    // The telemetry-signal client (never null; a do-nothing one by default).
    static std::shared_ptr<platform::TelemetrySignalClient> telemetryClient();
    static std::shared_ptr<platform::TelemetrySignalClient> setTelemetryClient(
        std::shared_ptr<platform::TelemetrySignalClient> client);
    // Launch step: outside a test run, with an application id and an
    // ingestion address configured ("TELEMETRYDECK_APP_ID"/"TELEMETRYDECK_URL"
    // or the bundle's values), installs and configures the HTTP client.
    // Returns whether signals will be sent.
    static bool configureTelemetrySignals(platform::BackgroundRunner runner);

    // What the service reaches outside itself; the defaults are the standard
    // user defaults, the runtime's executors, the system clock and the shared
    // feedback prompt. Tests install their own.
    struct Dependencies {
        platform::UserDefaults* defaults = nullptr;
        // The counters' serial queue.
        std::shared_ptr<runtime::Executor> queue;
        // Where signals are sent (null: the runtime's background pool).
        std::shared_ptr<runtime::Executor> background;
        // The main actor (null: the runtime's main executor).
        std::shared_ptr<runtime::Executor> main;
        std::function<Clock::time_point()> now;
        // Called on the main actor after each counted transcription with the
        // new total and the time.
        std::function<void(std::int64_t total, Clock::time_point now)> dictationCompleted;
    };
    // Installs the dependencies (an empty field means its default, resolved
    // at use); returns the previous ones.
    static Dependencies installDependencies(Dependencies dependencies);
    static Dependencies defaultDependencies();

    // The in-memory windows (newest last), for diagnostics and tests.
    static std::vector<std::int64_t> rollingSamples();
    static std::vector<bool> rollingOutcomes();
    static void clearRollingSamples();

private:
    static void sendMilestone(MilestoneKind kind, std::int64_t total);
};

// Posts reporting work (HTTP sends of the error-report, analytics and
// telemetry clients) to the runtime's background pool.
platform::BackgroundRunner backgroundReportingRunner();

}  // namespace zorel
