#include "platform/errorreport/SentryHttpClient.h"

#include "platform/errorreport/StackCapture.h"
#include "platform/log/UnifiedLog.h"

#include <openssl/rand.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace zorel::platform {
namespace {

const Logger& clientLog() {
    static const Logger log("com.tolqa.zorel2", "ErrorReporting");
    return log;
}

double nowSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::string newEventId() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        // Fall back to the clock; the id only needs to be unique per event.
        auto t = std::chrono::steady_clock::now().time_since_epoch().count();
        for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(t >> ((i % 8) * 8));
    }
    char out[33];
    for (size_t i = 0; i < sizeof bytes; ++i) std::snprintf(out + 2 * i, 3, "%02x", bytes[i]);
    return std::string(out, 32);
}

std::string isoTime(double seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

template <typename T>
void putOpt(nlohmann::json& j, const char* key, const std::optional<T>& value) {
    if (value) j[key] = *value;
}

nlohmann::json stacktraceJson(const ErrorReportStacktrace& st) {
    nlohmann::json frames = nlohmann::json::array();
    for (const auto& f : st.frames) {
        nlohmann::json jf = nlohmann::json::object();
        putOpt(jf, "function", f.function);
        putOpt(jf, "module", f.module);
        putOpt(jf, "filename", f.fileName);
        putOpt(jf, "package", f.package);
        putOpt(jf, "in_app", f.inApp);
        putOpt(jf, "instruction_addr", f.instructionAddress);
        frames.push_back(std::move(jf));
    }
    return {{"frames", std::move(frames)}};
}

nlohmann::json dataJson(const ErrorReportData& data) {
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [k, v] : data) j[k] = v;
    return j;
}

}  // namespace

SentryHttpClient::SentryHttpClient(std::shared_ptr<HttpTransport> transport, BackgroundRunner runner)
    : transport_(std::move(transport)), runner_(std::move(runner)) {}

void SentryHttpClient::start(ErrorReportOptions options) {
    std::lock_guard lock(mutex_);
    if (started_) return;
    dsn_ = SentryDsn::parse(options.dsn);
    if (!dsn_) {
        clientLog().error("Error reporting not started: the configured DSN is not valid");
        return;
    }
    options_ = std::move(options);
    if (options_.maxBreadcrumbs < 0) options_.maxBreadcrumbs = 0;
    auto transport = transport_;
    auto dsn = *dsn_;
    auto beforeSend = options_.beforeSend;
    bool debug = options_.debug;
    queue_ = SendQueue<ErrorReportEvent>::create(
        runner_, static_cast<size_t>(std::max(1, options_.maxCacheItems)),
        [transport, dsn, beforeSend, debug](std::vector<ErrorReportEvent> events) {
            for (auto& event : events) {
                std::optional<ErrorReportEvent> ready = std::move(event);
                if (beforeSend) ready = beforeSend(std::move(*ready));
                if (!ready) continue;
                HttpRequest request;
                request.url = dsn.envelopeUrl();
                request.headers = {
                    {"Content-Type", "application/x-sentry-envelope"},
                    {"X-Sentry-Auth", "Sentry sentry_version=7, sentry_client=zorel-native/1.0, sentry_key=" +
                                          dsn.publicKey},
                };
                request.body = envelopeFor(*ready);
                HttpResponse response = transport->post(request);
                if (debug || !response.ok()) {
                    clientLog().log(response.ok() ? LogLevel::Debug : LogLevel::Info,
                                    response.ok() ? "Error report sent"
                                                  : "Error report not delivered (status " +
                                                        std::to_string(response.status) + ")");
                }
            }
        });
    started_ = true;
}

bool SentryHttpClient::isStarted() const {
    std::lock_guard lock(mutex_);
    return started_;
}

void SentryHttpClient::captureMessage(const std::string& message,
                                      const std::function<void(ErrorReportScope&)>& configure) {
    ErrorReportEvent event;
    std::shared_ptr<SendQueue<ErrorReportEvent>> queue;
    {
        std::lock_guard lock(mutex_);
        if (!started_) return;
        ErrorReportScope scope = scope_;
        if (configure) configure(scope);
        event.eventId = newEventId();
        event.timestamp = nowSeconds();
        event.level = scope.level.value_or(ErrorReportLevel::info);
        event.message = message;
        // The capturing thread's stack (without this function's frame), as
        // that thread's entry.
        if (options_.attachStacktrace) {
            ErrorReportThread thread;
            thread.id = static_cast<int64_t>(gettid());
            thread.stacktrace = captureCurrentStack(1);
            event.threads.push_back(std::move(thread));
        }
        event.tags = scope.tags;
        if (options_.sendDefaultPii) event.user = scope.user;
        event.breadcrumbs.assign(breadcrumbs_.begin(), breadcrumbs_.end());
        event.release = options_.releaseName;
        event.distribution = options_.distribution;
        if (!options_.environment.empty()) event.environment = options_.environment;
        queue = queue_;
    }
    queue->push(std::move(event));
}

void SentryHttpClient::addBreadcrumb(ErrorReportBreadcrumb breadcrumb) {
    std::lock_guard lock(mutex_);
    if (!started_) return;
    if (breadcrumb.timestamp == 0) breadcrumb.timestamp = nowSeconds();
    breadcrumbs_.push_back(std::move(breadcrumb));
    while (breadcrumbs_.size() > static_cast<size_t>(options_.maxBreadcrumbs)) breadcrumbs_.pop_front();
}

void SentryHttpClient::configureScope(const std::function<void(ErrorReportScope&)>& configure) {
    std::lock_guard lock(mutex_);
    if (configure) configure(scope_);
}

nlohmann::json SentryHttpClient::eventJson(const ErrorReportEvent& event) {
    nlohmann::json j = {
        {"event_id", event.eventId},
        {"timestamp", event.timestamp},
        {"platform", "native"},
        {"level", errorReportLevelName(event.level)},
        {"sdk", {{"name", "zorel.native"}, {"version", "1.0"}}},
        {"contexts", {{"os", {{"name", "Linux"}}}}},
    };
    putOpt(j, "release", event.release);
    putOpt(j, "dist", event.distribution);
    putOpt(j, "environment", event.environment);
    if (event.message) j["message"] = {{"formatted", *event.message}};
    if (!event.exceptions.empty()) {
        nlohmann::json values = nlohmann::json::array();
        for (const auto& e : event.exceptions) {
            nlohmann::json je = nlohmann::json::object();
            putOpt(je, "type", e.type);
            putOpt(je, "value", e.value);
            if (e.mechanismType) je["mechanism"] = {{"type", *e.mechanismType}};
            if (e.stacktrace) je["stacktrace"] = stacktraceJson(*e.stacktrace);
            values.push_back(std::move(je));
        }
        j["exception"] = {{"values", std::move(values)}};
    }
    if (!event.threads.empty()) {
        nlohmann::json values = nlohmann::json::array();
        for (const auto& t : event.threads) {
            nlohmann::json jt = nlohmann::json::object();
            putOpt(jt, "id", t.id);
            putOpt(jt, "name", t.name);
            if (t.stacktrace) jt["stacktrace"] = stacktraceJson(*t.stacktrace);
            values.push_back(std::move(jt));
        }
        j["threads"] = {{"values", std::move(values)}};
    }
    if (event.stacktrace) j["stacktrace"] = stacktraceJson(*event.stacktrace);
    if (event.user) {
        nlohmann::json ju = nlohmann::json::object();
        putOpt(ju, "id", event.user->id);
        putOpt(ju, "email", event.user->email);
        putOpt(ju, "username", event.user->username);
        putOpt(ju, "ip_address", event.user->ipAddress);
        j["user"] = std::move(ju);
    }
    if (!event.tags.empty()) j["tags"] = event.tags;
    if (!event.fingerprint.empty()) j["fingerprint"] = event.fingerprint;
    if (!event.extra.empty()) j["extra"] = dataJson(event.extra);
    if (!event.breadcrumbs.empty()) {
        nlohmann::json values = nlohmann::json::array();
        for (const auto& b : event.breadcrumbs) {
            nlohmann::json jb = {{"timestamp", b.timestamp},
                                 {"category", b.category},
                                 {"message", b.message},
                                 {"level", errorReportLevelName(b.level)}};
            if (!b.data.empty()) jb["data"] = dataJson(b.data);
            values.push_back(std::move(jb));
        }
        j["breadcrumbs"] = {{"values", std::move(values)}};
    }
    return j;
}

std::string SentryHttpClient::envelopeFor(const ErrorReportEvent& event) {
    // Invalid UTF-8 in a message must not make the whole report fail to encode.
    std::string payload = eventJson(event).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    nlohmann::json header = {{"event_id", event.eventId}, {"sent_at", isoTime(nowSeconds())}};
    nlohmann::json itemHeader = {{"type", "event"}, {"length", payload.size()}, {"content_type", "application/json"}};
    return header.dump() + "\n" + itemHeader.dump() + "\n" + payload + "\n";
}

const char* errorReportLevelName(ErrorReportLevel level) {
    switch (level) {
        case ErrorReportLevel::debug: return "debug";
        case ErrorReportLevel::info: return "info";
        case ErrorReportLevel::warning: return "warning";
        case ErrorReportLevel::error: return "error";
        case ErrorReportLevel::fatal: return "fatal";
    }
    return "error";
}

}  // namespace zorel::platform
