#include "diagnostics/SentryService.h"

#include "diagnostics/ProductAnalytics.h"
#include "diagnostics/internal/DuplicateLimiter.h"
#include "diagnostics/internal/WholeNumber.h"
#include "platform/errorreport/NoopErrorReportClient.h"
#include "platform/errorreport/SentryHttpClient.h"
#include "platform/http/CurlHttpTransport.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace zorel {

using platform::ErrorReportEvent;
using platform::ErrorReportException;
using platform::ErrorReportLevel;
using platform::ErrorReportScope;

namespace {

// One replacement of the scrubber. Patterns are compiled once; ICU patterns
// are immutable and shareable across threads, matchers are made per call.
struct ScrubRule {
    std::unique_ptr<icu::RegexPattern> pattern;
    icu::UnicodeString replacement;
    // A text the pattern cannot match without (ASCII, compared without
    // case): texts lacking it skip the rule's scan.
    std::string trigger;
};

struct RuleSpec {
    const char* pattern;
    const char* replacement;
    const char* trigger;
};

bool containsIgnoringCase(std::string_view text, std::string_view needle) {
    if (needle.empty()) return true;
    auto it = std::search(text.begin(), text.end(), needle.begin(), needle.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
    return it != text.end();
}

std::unique_ptr<icu::RegexPattern> compile(const char* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), 0, parseError, status));
    if (U_FAILURE(status)) return nullptr;
    return compiled;
}

std::vector<ScrubRule> makeRules(const std::vector<RuleSpec>& table) {
    std::vector<ScrubRule> rules;
    for (const auto& spec : table) {
        auto compiled = compile(spec.pattern);
        if (compiled) {
            rules.push_back({std::move(compiled), icu::UnicodeString::fromUTF8(spec.replacement), spec.trigger});
        }
    }
    return rules;
}

// Home folders: macOS "/Users/<name>/", Linux "/home/<name>/" and root's
// "/root/" (only where a path starts: at the start of the text or after white
// space, a quote, a bracket, "=", ":", "," or ";", so ".../x/root/" stays).
const std::vector<RuleSpec>& homeFolderTable() {
    static const std::vector<RuleSpec> table = {
        {"/Users/[^/]+/", "/Users/<user>/", "/users/"},
        {"/home/[^/]+/", "/home/<user>/", "/home/"},
        {"(?<![^\\s\"'`(\\[{=:,;])/root/", "/<user>/", "/root/"},
    };
    return table;
}

const std::vector<ScrubRule>& homeFolderRules() {
    static const std::vector<ScrubRule> rules = makeRules(homeFolderTable());
    return rules;
}

const std::vector<ScrubRule>& scrubRules() {
    static const std::vector<ScrubRule> rules = [] {
        auto table = homeFolderTable();
        table.insert(table.end(), {
            {"sk-[A-Za-z0-9_-]{10,}", "[REDACTED]", "sk-"},
            {"hf_[A-Za-z0-9]{10,}", "[REDACTED]", "hf_"},
            // Bearer tokens may carry the base64 characters "~+/" and "="
            // padding; all of it is the credential.
            {"(?i)bearer\\s+[A-Za-z0-9._~+/-]+=*", "Bearer [REDACTED]", "bearer"},
            {"[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}", "<email-redacted>", "@"},
        });
        return makeRules(table);
    }();
    return rules;
}

std::string applyRules(std::string_view text, const std::vector<ScrubRule>& rules) {
    // No replacement text holds another rule's trigger, so the original
    // text decides which scans can be skipped.
    std::vector<const ScrubRule*> needed;
    for (const auto& rule : rules) {
        if (containsIgnoringCase(text, rule.trigger)) needed.push_back(&rule);
    }
    if (needed.empty()) return std::string(text);
    icu::UnicodeString value =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    for (const ScrubRule* rulePtr : needed) {
        const ScrubRule& rule = *rulePtr;
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> matcher(rule.pattern->matcher(value, status));
        if (U_FAILURE(status)) continue;
        icu::UnicodeString replaced = matcher->replaceAll(rule.replacement, status);
        if (U_SUCCESS(status)) value = replaced;
    }
    std::string out;
    value.toUTF8String(out);
    return out;
}

// Scrubs every text inside a JSON value, nested arrays and objects included.
void scrubJson(nlohmann::json& value) {
    if (value.is_string()) {
        value = SentryService::scrub(value.get_ref<const std::string&>());
    } else if (value.is_array() || value.is_object()) {
        for (auto& child : value) scrubJson(child);
    }
}

double monotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

diagnostics_internal::DuplicateLimiter& limiter() {
    static auto* instance = new diagnostics_internal::DuplicateLimiter(&monotonicSeconds);
    return *instance;
}

std::atomic<std::shared_ptr<platform::ErrorReportClient>>& clientSlot() {
    // Never destroyed: reports may still arrive from pool threads at exit.
    static auto* slot =
        new std::atomic<std::shared_ptr<platform::ErrorReportClient>>(std::make_shared<platform::NoopErrorReportClient>());
    return *slot;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool contains(const std::string& haystack, const char* needle) { return haystack.find(needle) != std::string::npos; }

template <typename Fn>
void forEachFrame(const ErrorReportEvent& event, Fn&& fn) {
    for (const auto& thread : event.threads) {
        if (thread.stacktrace) for (const auto& f : thread.stacktrace->frames) fn(f);
    }
    for (const auto& exception : event.exceptions) {
        if (exception.stacktrace) for (const auto& f : exception.stacktrace->frames) fn(f);
    }
}

class SentryErrorReportSink final : public ErrorReportSink {
public:
    bool shouldSend(std::string_view message, std::string_view source) override {
        return SentryService::shouldSend(message, source);
    }
    std::string scrub(std::string_view text) override { return SentryService::scrub(text); }
    void captureErrorMessage(std::string_view text, std::string_view source) override {
        SentryService::captureErrorMessage(text, source);
    }
};

}  // namespace

SentryService::Environment SentryService::processEnvironment() {
    return [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (!value) return std::nullopt;
        return std::string(value);
    };
}

std::optional<std::string> SentryService::dsn() { return dsn(processEnvironment(), platform::BundleInfo::main()); }

std::optional<std::string> SentryService::dsn(const Environment& env, const platform::BundleInfo& bundle) {
    if (auto fromEnv = env("SENTRY_DSN"); fromEnv && !fromEnv->empty()) return fromEnv;
    return bundle.infoValue("SentryDSN");
}

std::optional<std::string> SentryService::releaseName(const platform::BundleInfo& bundle) {
    if (!bundle.identifier()) return std::nullopt;
    return *bundle.identifier() + "@" + bundle.infoValue("CFBundleShortVersionString").value_or("0") + "+" +
           bundle.infoValue("CFBundleVersion").value_or("0");
}

std::optional<std::string> SentryService::distribution(const platform::BundleInfo& bundle) {
    return bundle.infoValue("CFBundleVersion");
}

double SentryService::tracesSampleRate(const std::optional<std::string>& text) {
    if (!text) return 0.1;
    auto parsed = diagnostics_internal::parseWholeDouble(*text);
    if (!parsed) return 0.1;
    double rate = std::isnan(*parsed) ? 1.0 : std::min(*parsed, 1.0);
    return rate < 0 ? 0.0 : rate;
}

void SentryService::start(platform::ErrorReportOptions& options, const std::string& dsn) {
    start(options, dsn, processEnvironment(), platform::BundleInfo::main());
}

void SentryService::start(platform::ErrorReportOptions& options, const std::string& dsn, const Environment& env,
                          const platform::BundleInfo& bundle) {
    options.dsn = dsn;
    if (auto release = releaseName(bundle)) options.releaseName = release;
    if (auto dist = distribution(bundle)) options.distribution = dist;
    options.environment = "production";
    options.sendDefaultPii = env("SENTRY_SEND_PII") == std::optional<std::string>("1");
    options.attachStacktrace = true;
    options.maxBreadcrumbs = 250;
    options.maxCacheItems = 60;
    options.tracesSampleRate = tracesSampleRate(env("SENTRY_TRACES_SAMPLE_RATE"));
    options.captureFailedRequests = true;
    options.failedRequestStatusCodes = {{400, 599}};
    options.failedRequestTargets.clear();
    if (auto targets = bundle.infoValue(platform::kSentryFailedRequestTargetsKey)) {
        std::stringstream in(*targets);
        std::string host;
        while (std::getline(in, host, ',')) {
            host.erase(0, host.find_first_not_of(" \t"));
            host.erase(host.find_last_not_of(" \t") + 1);
            if (!host.empty()) options.failedRequestTargets.push_back(host);
        }
    }
    options.debug = env("SENTRY_DEBUG") == std::optional<std::string>("1");
    options.enableSigtermReporting = true;
    options.enableUncaughtExceptionReporting = true;
    options.enableMetricReports = true;
    options.enableMetricRawPayload = true;
    options.enableAppHangTracking = true;
    options.appHangTimeoutSeconds = 5;
    options.enableAutoBreadcrumbTracking = true;
    options.enableNetworkBreadcrumbs = false;
    options.enableNetworkTracking = false;
    options.beforeSend = &SentryService::beforeSend;
}

std::string SentryService::scrub(std::string_view text) { return applyRules(text, scrubRules()); }

std::string SentryService::scrubHomeFolders(std::string_view text) { return applyRules(text, homeFolderRules()); }

bool SentryService::shouldSend(std::string_view message, std::string_view source) {
    return limiter().shouldSend(message, source);
}

void SentryService::configureErrorScope(ErrorReportScope& scope, std::string_view source) {
    scope.level = ErrorReportLevel::error;
    scope.tags["log.source"] = std::string(source);
}

void SentryService::captureErrorMessage(std::string_view text, std::string_view source) {
    std::string sourceText(source);
    client()->captureMessage(std::string(text),
                             [&sourceText](ErrorReportScope& scope) { configureErrorScope(scope, sourceText); });
}

void SentryService::addBreadcrumb(const std::string& category, const std::string& message, ErrorReportLevel level,
                                  const platform::ErrorReportData& data) {
    platform::ErrorReportBreadcrumb crumb;
    crumb.category = category;
    crumb.message = message;
    crumb.level = level;
    if (!data.empty()) {
        crumb.data = data;
        for (auto& [key, value] : crumb.data) scrubJson(value);
    }
    client()->addBreadcrumb(std::move(crumb));
}

void SentryService::recordModelEvent(const std::map<std::string, std::string>& properties,
                                     const std::string& phase) {
    client()->configureScope([&](ErrorReportScope& scope) {
        for (const auto& [key, value] : properties) scope.tags["asr." + key] = value;
        scope.tags["asr.preparation_phase"] = phase;
    });
    platform::ErrorReportData data;
    for (const auto& [key, value] : properties) data[key] = value;
    addBreadcrumb("asr.model", "Model " + phase, ErrorReportLevel::info, data);
}

std::optional<ErrorReportEvent> SentryService::beforeSend(ErrorReportEvent event) {
    if (isAppHangWithoutInAppFrames(event)) return std::nullopt;
    tagAppHang(event);
    event.user.reset();
    if (event.message) event.message = scrub(*event.message);
    if (!homeFolderRules().empty()) {
        auto rewrite = [](std::optional<platform::ErrorReportStacktrace>& st) {
            if (!st) return;
            for (auto& frame : st->frames) {
                if (frame.fileName) frame.fileName = scrubHomeFolders(*frame.fileName);
            }
        };
        for (auto& thread : event.threads) rewrite(thread.stacktrace);
        for (auto& exception : event.exceptions) rewrite(exception.stacktrace);
    }
    for (auto& [key, value] : event.extra) scrubJson(value);
    return event;
}

bool SentryService::isAppHangWithoutInAppFrames(const ErrorReportEvent& event) {
    if (event.exceptions.empty()) return false;
    if (event.exceptions.front().mechanismType != std::optional<std::string>("AppHang")) return false;
    bool anyInApp = false;
    forEachFrame(event, [&](const platform::ErrorReportFrame& f) {
        if (f.inApp.value_or(false)) anyInApp = true;
    });
    return !anyInApp;
}

bool SentryService::mentionsAppHang(const ErrorReportException& exception) {
    return (exception.type && contains(lower(*exception.type), "app hang")) ||
           (exception.value && contains(lower(*exception.value), "app hang"));
}

bool SentryService::isAppHangEvent(const ErrorReportEvent& event) {
    for (const auto& e : event.exceptions) {
        if (e.mechanismType == std::optional<std::string>("AppHang")) return true;
    }
    if (event.message && contains(lower(*event.message), "app hang")) return true;
    return std::any_of(event.exceptions.begin(), event.exceptions.end(), &SentryService::mentionsAppHang);
}

std::string SentryService::stackText(const ErrorReportEvent& event) {
    std::vector<std::string> parts;
    auto add = [&](const platform::ErrorReportFrame& f) {
        for (const auto* field : {&f.function, &f.module, &f.fileName, &f.package}) {
            if (*field) parts.push_back(**field);
        }
    };
    forEachFrame(event, add);
    if (event.stacktrace) for (const auto& f : event.stacktrace->frames) add(f);
    std::string joined;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) joined += '\n';
        joined += parts[i];
    }
    return joined;
}

std::optional<std::string> SentryService::appHangCategory(const ErrorReportEvent& event) {
    const std::string s = lower(stackText(event));
    const bool copyAttribute = contains(s, "axuielementcopyattributevalue");
    if (contains(s, "pasteboarditems")) return "pasteboard.items";
    if (contains(s, "stringfortype") || contains(s, "nspasteboard")) return "pasteboard.string";
    if (copyAttribute && contains(s, "screentextcaptureservice")) return "ax.screen-text";
    if (copyAttribute && contains(s, "targetprovider")) return "ax.window-number";
    if (copyAttribute && contains(s, "transcriptionpostprocessor")) return "ax.postprocess";
    if (copyAttribute && contains(s, "textboxcontextcaptureservice")) return "ax.text-box-context";
    if (copyAttribute && contains(s, "contextcaptureservice")) return "ax.context-capture";
    if (copyAttribute) return "ax.copy-attribute";
    if (contains(s, "nsdisplaycycle") || contains(s, "catransaction") || contains(s, "coreanimation")) {
        return "ui.display-cycle";
    }
    return std::nullopt;
}

void SentryService::tagAppHang(ErrorReportEvent& event) {
    if (!isAppHangEvent(event)) return;
    auto category = appHangCategory(event);
    if (!category) return;
    event.tags["app_hang.category"] = *category;
    event.fingerprint = {"app-hang", *category};
}

std::shared_ptr<platform::ErrorReportClient> SentryService::client() { return clientSlot().load(); }

std::shared_ptr<platform::ErrorReportClient> SentryService::setClient(
    std::shared_ptr<platform::ErrorReportClient> client) {
    if (!client) client = std::make_shared<platform::NoopErrorReportClient>();
    return clientSlot().exchange(std::move(client));
}

bool SentryService::startReporting(platform::BackgroundRunner runner) {
    auto configured = dsn();
    if (!configured || configured->empty()) return false;
    if (isRunningUnderTests()) return false;
    auto httpClient =
        std::make_shared<platform::SentryHttpClient>(std::make_shared<platform::CurlHttpTransport>(), std::move(runner));
    platform::ErrorReportOptions options;
    start(options, *configured);
    httpClient->start(std::move(options));
    if (!httpClient->isStarted()) return false;
    setClient(httpClient);
    return true;
}

std::shared_ptr<ErrorReportSink> SentryService::makeErrorReportSink() {
    return std::make_shared<SentryErrorReportSink>();
}

}  // namespace zorel
