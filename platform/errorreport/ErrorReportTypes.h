#pragma once
// The records exchanged with the error-reporting service: events with their
// exceptions, threads, frames, message, user, tags, fingerprint and extra
// data; breadcrumbs; the scope applied to captures; and the start options.
// Plain values; thread-compatible.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zorel::platform {

enum class ErrorReportLevel { debug, info, warning, error, fatal };

// The service's wire name of a level ("debug", "info", "warning", "error", "fatal").
const char* errorReportLevelName(ErrorReportLevel level);

struct ErrorReportFrame {
    std::optional<std::string> function;
    std::optional<std::string> module;
    std::optional<std::string> fileName;
    std::optional<std::string> package;
    std::optional<bool> inApp;
    // "0x..." address of the instruction, for symbolication by the service
    // when the function name is unknown here.
    std::optional<std::string> instructionAddress;
};

struct ErrorReportStacktrace {
    std::vector<ErrorReportFrame> frames;
};

struct ErrorReportException {
    std::optional<std::string> type;
    std::optional<std::string> value;
    // The capture mechanism's type, e.g. "AppHang".
    std::optional<std::string> mechanismType;
    std::optional<ErrorReportStacktrace> stacktrace;
};

struct ErrorReportThread {
    std::optional<int64_t> id;
    std::optional<std::string> name;
    std::optional<ErrorReportStacktrace> stacktrace;
};

struct ErrorReportUser {
    std::optional<std::string> id;
    std::optional<std::string> email;
    std::optional<std::string> username;
    std::optional<std::string> ipAddress;
};

// Values of extra data and breadcrumb data: text, numbers, flags or nested JSON.
using ErrorReportData = std::map<std::string, nlohmann::json>;

struct ErrorReportBreadcrumb {
    std::string category;
    std::string message;
    ErrorReportLevel level = ErrorReportLevel::info;
    ErrorReportData data;
    // Seconds since the Unix epoch; filled by the client when 0.
    double timestamp = 0;
};

struct ErrorReportEvent {
    std::string eventId;      // 32 lower-case hex digits
    double timestamp = 0;     // seconds since the Unix epoch
    ErrorReportLevel level = ErrorReportLevel::error;
    std::optional<std::string> message;  // the formatted message text
    std::vector<ErrorReportException> exceptions;
    std::vector<ErrorReportThread> threads;
    std::optional<ErrorReportStacktrace> stacktrace;
    std::optional<ErrorReportUser> user;
    std::map<std::string, std::string> tags;
    std::vector<std::string> fingerprint;
    ErrorReportData extra;
    std::vector<ErrorReportBreadcrumb> breadcrumbs;
    std::optional<std::string> release;
    std::optional<std::string> distribution;
    std::optional<std::string> environment;
};

// What a capture's scope configuration may set: the level and tags of the
// event (on top of the client's current scope).
struct ErrorReportScope {
    std::optional<ErrorReportLevel> level;
    std::map<std::string, std::string> tags;
    std::optional<ErrorReportUser> user;
};

struct ErrorReportStatusRange {
    int min = 400;
    int max = 599;
};

struct ErrorReportOptions {
    std::string dsn;
    std::optional<std::string> releaseName;
    std::optional<std::string> distribution;
    std::string environment;
    bool sendDefaultPii = false;
    bool attachStacktrace = false;
    int maxBreadcrumbs = 100;
    int maxCacheItems = 30;
    double tracesSampleRate = 0;
    bool captureFailedRequests = false;
    std::vector<ErrorReportStatusRange> failedRequestStatusCodes;
    std::vector<std::string> failedRequestTargets;
    bool debug = false;
    bool enableSigtermReporting = false;
    bool enableUncaughtExceptionReporting = false;
    bool enableMetricReports = false;
    bool enableMetricRawPayload = false;
    bool enableAppHangTracking = false;
    double appHangTimeoutSeconds = 2;
    bool enableAutoBreadcrumbTracking = false;
    bool enableNetworkBreadcrumbs = false;
    bool enableNetworkTracking = false;
    // Runs on the sending thread before an event leaves; none drops it.
    std::function<std::optional<ErrorReportEvent>(ErrorReportEvent)> beforeSend;
};

}  // namespace zorel::platform
