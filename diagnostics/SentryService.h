#pragma once
// The application's side of error reporting: whether reporting starts (only
// with a DSN), the client options, the before-send filter that cleans every
// event before it leaves the machine, the scrubber of personal data and
// credentials, the duplicate limiter of forwarded errors, breadcrumbs with
// scrubbed data, voice-model events, and the classification of app-hang
// reports.
//
//   if (SentryService::startReporting(runner)) { ... }          // at launch
//   SentryService::addBreadcrumb("stop.pipeline", "stage_typing_start",
//                                platform::ErrorReportLevel::info, {});
//
// Captures, breadcrumbs and scope changes go to the installed client; until
// reporting starts that is a client that accepts and drops them.
// Thread-safety: every operation may be called from any thread. The
// duplicate limiter's table is the only shared state besides the installed
// client (an atomic pointer).
#include "diagnostics/ErrorReportSink.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/errorreport/ErrorReportClient.h"
#include "platform/http/SendQueue.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zorel {

class SentryService {
public:
    // Reads one environment variable; none when it is not set.
    using Environment = std::function<std::optional<std::string>(const std::string&)>;
    static Environment processEnvironment();

    // "SENTRY_DSN" when set and not empty, else the bundle's "SentryDSN".
    static std::optional<std::string> dsn();
    static std::optional<std::string> dsn(const Environment& env, const platform::BundleInfo& bundle);

    // Fills the client options for the given DSN (see the option table in
    // the implementation). The environment supplies "SENTRY_SEND_PII",
    // "SENTRY_TRACES_SAMPLE_RATE" and "SENTRY_DEBUG".
    static void start(platform::ErrorReportOptions& options, const std::string& dsn);
    static void start(platform::ErrorReportOptions& options, const std::string& dsn, const Environment& env,
                      const platform::BundleInfo& bundle);

    // identifier "@" short version "+" build ("0" for a missing version part);
    // none without an identifier.
    static std::optional<std::string> releaseName(const platform::BundleInfo& bundle = platform::BundleInfo::main());
    static std::optional<std::string> distribution(const platform::BundleInfo& bundle = platform::BundleInfo::main());
    // The traces sample rate for the variable's text: clamped to [0, 1],
    // 1 for not-a-number, 0.1 when absent or not a number.
    static double tracesSampleRate(const std::optional<std::string>& text);

    // Removes home-folder user names, secret keys, access tokens, bearer
    // tokens and e-mail addresses. The one scrubber for every text that
    // leaves the machine in an error report or an analytics error.
    static std::string scrub(std::string_view text);
    // Replaces the user name of home-folder paths only (frame file names).
    static std::string scrubHomeFolders(std::string_view text);

    // Duplicate limiter: false when the same source and message were let
    // through less than 5 s ago.
    static bool shouldSend(std::string_view message, std::string_view source);

    static void configureErrorScope(platform::ErrorReportScope& scope, std::string_view source);
    // Captures an already composed and scrubbed error text at error level
    // with the tag "log.source" = source.
    static void captureErrorMessage(std::string_view text, std::string_view source);

    // Adds a breadcrumb; text values of `data` are scrubbed, category and
    // message are not.
    static void addBreadcrumb(const std::string& category, const std::string& message,
                              platform::ErrorReportLevel level, const platform::ErrorReportData& data);

    // Tags the scope with a voice model's four analytics properties (its
    // context's "voice_model_*" map; tags "asr." + key) and the phase
    // ("asr.preparation_phase"), and leaves a breadcrumb.
    static void recordModelEvent(const std::map<std::string, std::string>& analyticsProperties,
                                 const std::string& phase);

    // The client's before-send filter: drops hangs without in-app frames,
    // tags the other hangs, clears the user and scrubs message, frame file
    // names and extra data.
    static std::optional<platform::ErrorReportEvent> beforeSend(platform::ErrorReportEvent event);
    static bool isAppHangEvent(const platform::ErrorReportEvent& event);
    static bool isAppHangWithoutInAppFrames(const platform::ErrorReportEvent& event);
    static bool mentionsAppHang(const platform::ErrorReportException& exception);
    static std::string stackText(const platform::ErrorReportEvent& event);
    static std::optional<std::string> appHangCategory(const platform::ErrorReportEvent& event);
    static void tagAppHang(platform::ErrorReportEvent& event);

    // The installed client (never null; a do-nothing client by default).
    static std::shared_ptr<platform::ErrorReportClient> client();
    // Installs a client (null restores the do-nothing one); returns the previous one.
    static std::shared_ptr<platform::ErrorReportClient> setClient(std::shared_ptr<platform::ErrorReportClient> client);

    // Launch step: with a DSN and outside a test run, creates the HTTP client
    // on `runner`, starts it with the options of `start` and installs it.
    // Returns whether reporting started. Call once, before product analytics
    // is configured.
    static bool startReporting(platform::BackgroundRunner runner);

    // The debug logger's production sink: this service's limiter, scrubber
    // and capture.
    static std::shared_ptr<ErrorReportSink> makeErrorReportSink();
};

}  // namespace zorel
