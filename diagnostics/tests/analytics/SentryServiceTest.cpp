#include "diagnostics/DebugLogger.h"
#include "diagnostics/RecordingErrorReportSink.h"
#include "diagnostics/SentryService.h"
#include "diagnostics/internal/DuplicateLimiter.h"
#include "platform/errorreport/RecordingErrorReportClient.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace zorel;
using platform::BundleInfo;
using platform::ErrorReportEvent;
using platform::ErrorReportException;
using platform::ErrorReportFrame;
using platform::ErrorReportLevel;
using platform::ErrorReportStacktrace;
using platform::ErrorReportThread;

namespace {

SentryService::Environment envOf(std::map<std::string, std::string> values) {
    return [values](const std::string& name) -> std::optional<std::string> {
        auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

// Installs a recording client for the test and restores the previous one.
struct RecordingClientScope {
    std::shared_ptr<platform::RecordingErrorReportClient> client =
        std::make_shared<platform::RecordingErrorReportClient>();
    std::shared_ptr<platform::ErrorReportClient> previous = SentryService::setClient(client);
    ~RecordingClientScope() { SentryService::setClient(previous); }
};

// A unique text per call, so the process-wide duplicate limiter never
// refuses a message of another test.
std::string unique(const std::string& text) {
    static std::atomic<int> n{0};
    return text + " #" + std::to_string(++n);
}

ErrorReportFrame frame(std::string function, bool inApp, std::optional<std::string> file = std::nullopt) {
    ErrorReportFrame f;
    f.function = std::move(function);
    f.inApp = inApp;
    f.fileName = std::move(file);
    return f;
}

ErrorReportEvent hangEvent(std::vector<ErrorReportFrame> exceptionFrames, std::vector<ErrorReportFrame> threadFrames) {
    ErrorReportEvent e;
    ErrorReportException ex;
    ex.type = "App Hanging";
    ex.mechanismType = "AppHang";
    ex.stacktrace = ErrorReportStacktrace{std::move(exceptionFrames)};
    e.exceptions.push_back(ex);
    ErrorReportThread t;
    t.stacktrace = ErrorReportStacktrace{std::move(threadFrames)};
    e.threads.push_back(t);
    return e;
}

}  // namespace

TEST(SentryServiceScrub, ReplacesEachKindOfPersonalDataAndCredential) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"open /Users/alice/Library/Caches/x failed", "open /Users/<user>/Library/Caches/x failed"},
        {"/home/bob/.config/zorel/zorel.json", "/home/<user>/.config/zorel/zorel.json"},
        {"cache at /root/.cache/zorel", "cache at /<user>/.cache/zorel"},
        {"path=/root/x", "path=/<user>/x"},
        {"/srv/root/data and /home/bob/root/x", "/srv/root/data and /home/<user>/root/x"},
        {"/Users/zoë/Ünïcödé", "/Users/<user>/Ünïcödé"},
        {"key sk-abcdefghi end", "key sk-abcdefghi end"},
        {"key sk-abcdefghij end", "key [REDACTED] end"},
        {"sk-proj-Ab_C1-23xyz", "[REDACTED]"},
        {"token hf_abcdefghi", "token hf_abcdefghi"},
        {"token hf_AbCdEf1234 ok", "token [REDACTED] ok"},
        {"Authorization: bearer abc.def-ghi_9", "Authorization: Bearer [REDACTED]"},
        {"BEARER\tXyZ", "Bearer [REDACTED]"},
        {"Authorization: Bearer abc+def/ghi== tail", "Authorization: Bearer [REDACTED] tail"},
        {"Authorization: Bearer", "Authorization: Bearer"},
        {"the bearer ", "the bearer "},
        {"mail john.doe+x@example.co.uk now", "mail <email-redacted> now"},
        {"user@localhost", "user@localhost"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(SentryService::scrub(c.in), c.out) << c.in;
}

TEST(SentryServiceScrub, HomeFolderOnlyScrubLeavesCredentials) {
    EXPECT_EQ(SentryService::scrubHomeFolders("/home/eve/sk-abcdefghijkl"), "/home/<user>/sk-abcdefghijkl");
}

TEST(DuplicateLimiter, WindowRefusedRepeatsAndPairs) {
    double now = 1000;
    diagnostics_internal::DuplicateLimiter limiter([&] { return now; });
    EXPECT_TRUE(limiter.shouldSend("m", "S"));
    EXPECT_FALSE(limiter.shouldSend("m", "S"));
    EXPECT_TRUE(limiter.shouldSend("m", "Other"));  // another source is another pair
    EXPECT_TRUE(limiter.shouldSend("bc", "a"));
    EXPECT_TRUE(limiter.shouldSend("c", "ab"));  // not the same pair as ("bc", "a")
    now = 1004.999;
    EXPECT_FALSE(limiter.shouldSend("m", "S"));
    now = 1005;
    EXPECT_TRUE(limiter.shouldSend("m", "S"));

    // Every 4 s: a refused repeat does not renew the entry.
    std::vector<int> sentAt;
    for (int t = 0; t <= 24; t += 4) {
        now = 2000 + t;
        if (limiter.shouldSend("every4", "S")) sentAt.push_back(t);
    }
    EXPECT_EQ(sentAt, (std::vector<int>{0, 8, 16, 24}));
}

TEST(DuplicateLimiter, PrunesOldEntriesWhenTheTableOutgrowsItsBound) {
    double now = 1000;
    diagnostics_internal::DuplicateLimiter limiter([&] { return now; });
    for (int i = 0; i < 257; ++i) ASSERT_TRUE(limiter.shouldSend("m" + std::to_string(i), "S"));
    EXPECT_EQ(limiter.entryCount(), 257u);  // all recent: nothing to prune
    now = 1030;
    limiter.shouldSend("late", "S");
    EXPECT_EQ(limiter.entryCount(), 258u);
    now = 1070;  // 40 s after the last pruning, but the table is over 256
    limiter.shouldSend("later", "S");
    EXPECT_EQ(limiter.entryCount(), 2u);
    EXPECT_TRUE(limiter.shouldSend("m0", "S"));
}

TEST(SentryServiceConfig, DsnComesFromEnvironmentThenBundle) {
    BundleInfo withDsn(std::string("com.example"), {{"SentryDSN", "https://k@bundle/1"}});
    BundleInfo emptyDsn(std::string("com.example"), {{"SentryDSN", ""}});
    BundleInfo noDsn(std::string("com.example"), {});
    EXPECT_EQ(SentryService::dsn(envOf({{"SENTRY_DSN", "https://k@env/1"}}), withDsn), "https://k@env/1");
    EXPECT_EQ(SentryService::dsn(envOf({{"SENTRY_DSN", ""}}), withDsn), "https://k@bundle/1");
    EXPECT_EQ(SentryService::dsn(envOf({}), emptyDsn), "");
    EXPECT_EQ(SentryService::dsn(envOf({}), noDsn), std::nullopt);
}

TEST(SentryServiceConfig, TracesSampleRateIsClampedAndDefaulted) {
    struct Case {
        std::optional<std::string> text;
        double rate;
    };
    const Case cases[] = {{"2", 1.0},    {"-0.5", 0.0}, {"abc", 0.1},  {std::nullopt, 0.1}, {"nan", 1.0},
                          {"0.25", 0.25}, {" 0.5", 0.1}, {"1e-1", 0.1}, {"0.5x", 0.1},        {"", 0.1}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(SentryService::tracesSampleRate(c.text), c.rate) << c.text.value_or("<none>");
}

TEST(SentryServiceConfig, ReleaseNameAndDistribution) {
    BundleInfo noBuild(std::string("com.example.app"), {{"CFBundleShortVersionString", "1.4"}});
    EXPECT_EQ(SentryService::releaseName(noBuild), "com.example.app@1.4+0");
    EXPECT_EQ(SentryService::distribution(noBuild), std::nullopt);
    BundleInfo full(std::string("com.example.app"), {{"CFBundleShortVersionString", "2.0"}, {"CFBundleVersion", "77"}});
    EXPECT_EQ(SentryService::releaseName(full), "com.example.app@2.0+77");
    EXPECT_EQ(SentryService::distribution(full), "77");
    BundleInfo noVersions(std::string("id"), {});
    EXPECT_EQ(SentryService::releaseName(noVersions), "id@0+0");
    BundleInfo noIdentifier(std::nullopt, {{"CFBundleShortVersionString", "1.0"}});
    EXPECT_EQ(SentryService::releaseName(noIdentifier), std::nullopt);
}

TEST(SentryServiceConfig, StartFillsTheOptions) {
    BundleInfo bundle(std::string("com.example.app"),
                      {{"CFBundleShortVersionString", "1.2"}, {"CFBundleVersion", "9"},
                       {platform::kSentryFailedRequestTargetsKey, "hub.example, cdn.example ,,"}});
    platform::ErrorReportOptions o;
    SentryService::start(o, "https://k@h/1", envOf({{"SENTRY_SEND_PII", "true"}, {"SENTRY_DEBUG", "1"},
                                                    {"SENTRY_TRACES_SAMPLE_RATE", "0.3"}}),
                         bundle);
    EXPECT_EQ(o.dsn, "https://k@h/1");
    EXPECT_EQ(o.releaseName, "com.example.app@1.2+9");
    EXPECT_EQ(o.distribution, "9");
    EXPECT_EQ(o.environment, "production");
    EXPECT_FALSE(o.sendDefaultPii);  // only exactly "1"
    EXPECT_TRUE(o.debug);
    EXPECT_TRUE(o.attachStacktrace);
    EXPECT_EQ(o.maxBreadcrumbs, 250);
    EXPECT_EQ(o.maxCacheItems, 60);
    EXPECT_DOUBLE_EQ(o.tracesSampleRate, 0.3);
    EXPECT_TRUE(o.captureFailedRequests);
    ASSERT_EQ(o.failedRequestStatusCodes.size(), 1u);
    EXPECT_EQ(o.failedRequestStatusCodes[0].min, 400);
    EXPECT_EQ(o.failedRequestStatusCodes[0].max, 599);
    EXPECT_EQ(o.failedRequestTargets, (std::vector<std::string>{"hub.example", "cdn.example"}));
    EXPECT_TRUE(o.enableAppHangTracking);
    EXPECT_DOUBLE_EQ(o.appHangTimeoutSeconds, 5);
    EXPECT_TRUE(o.enableAutoBreadcrumbTracking);
    EXPECT_FALSE(o.enableNetworkBreadcrumbs);
    EXPECT_FALSE(o.enableNetworkTracking);
    ASSERT_TRUE(o.beforeSend);

    platform::ErrorReportOptions pii;
    SentryService::start(pii, "https://k@h/1", envOf({{"SENTRY_SEND_PII", "1"}}), bundle);
    EXPECT_TRUE(pii.sendDefaultPii);
    EXPECT_FALSE(pii.debug);
    EXPECT_DOUBLE_EQ(pii.tracesSampleRate, 0.1);
}

TEST(SentryServiceConfig, ReportingDoesNotStartUnderTests) {
    EXPECT_FALSE(SentryService::startReporting([](std::function<void()>) {}));
}

TEST(SentryServiceForwarding, DebugLoggerErrorIsScrubbedTaggedAndLimited) {
    RecordingClientScope recording;
    ScopedErrorReportSink sink(SentryService::makeErrorReportSink());
    const std::string message = unique("could not read /home/ann/x with sk-abcdefghijkl");
    DebugLogger::shared().log(message, DebugLogger::LogLevel::error, "user@example.com");
    DebugLogger::shared().log(message, DebugLogger::LogLevel::error, "user@example.com");
    DebugLogger::shared().log(message, DebugLogger::LogLevel::warning, "user@example.com");
    auto captures = recording.client->captures();
    ASSERT_EQ(captures.size(), 1u);
    EXPECT_EQ(captures[0].message.rfind("[<email-redacted>] could not read /home/<user>/x with [REDACTED]", 0), 0u)
        << captures[0].message;
    EXPECT_EQ(captures[0].scope.level, ErrorReportLevel::error);
    EXPECT_EQ(captures[0].scope.tags.at("log.source"), "user@example.com");
}

TEST(SentryServiceForwarding, EmptySourceKeepsBracketsAndOtherLevelsSendNothing) {
    RecordingClientScope recording;
    ScopedErrorReportSink sink(SentryService::makeErrorReportSink());
    for (auto level : {DebugLogger::LogLevel::info, DebugLogger::LogLevel::warning, DebugLogger::LogLevel::debug}) {
        DebugLogger::shared().log(unique("quiet"), level, "ASRService");
    }
    EXPECT_TRUE(recording.client->captures().empty());
    const std::string message = unique("boom");
    DebugLogger::shared().log(message, DebugLogger::LogLevel::error, "");
    ASSERT_EQ(recording.client->captures().size(), 1u);
    EXPECT_EQ(recording.client->captures()[0].message, "[] " + message);
    EXPECT_EQ(recording.client->captures()[0].scope.tags.at("log.source"), "");
}

TEST(SentryServiceBreadcrumbs, DataTextIsScrubbedMessageIsNot) {
    RecordingClientScope recording;
    SentryService::addBreadcrumb("context.stop", "mail a@b.example", ErrorReportLevel::warning,
                                 {{"who", "a@b.example"}, {"count", 3}, {"nested", {{"path", "/Users/al/x"}}}});
    SentryService::addBreadcrumb("stop.pipeline", "stage_typing_start", ErrorReportLevel::info, {});
    auto crumbs = recording.client->breadcrumbs();
    ASSERT_EQ(crumbs.size(), 2u);
    EXPECT_EQ(crumbs[0].category, "context.stop");
    EXPECT_EQ(crumbs[0].message, "mail a@b.example");
    EXPECT_EQ(crumbs[0].level, ErrorReportLevel::warning);
    EXPECT_EQ(crumbs[0].data.at("who"), "<email-redacted>");
    EXPECT_EQ(crumbs[0].data.at("count"), 3);
    EXPECT_EQ(crumbs[0].data.at("nested")["path"], "/Users/<user>/x");
    EXPECT_TRUE(crumbs[1].data.empty());
}

TEST(SentryServiceBreadcrumbs, ModelEventTagsScopeAndLeavesBreadcrumb) {
    RecordingClientScope recording;
    std::map<std::string, std::string> props = {{"voice_model_artifact", "a"},
                                                {"voice_model_repository", "r"},
                                                {"voice_model_revision", "v"},
                                                {"voice_model_variant", "x"}};
    SentryService::recordModelEvent(props, "ready");
    auto scope = recording.client->scope();
    EXPECT_EQ(scope.tags.at("asr.voice_model_artifact"), "a");
    EXPECT_EQ(scope.tags.at("asr.voice_model_variant"), "x");
    EXPECT_EQ(scope.tags.at("asr.preparation_phase"), "ready");
    auto crumbs = recording.client->breadcrumbs();
    ASSERT_EQ(crumbs.size(), 1u);
    EXPECT_EQ(crumbs[0].category, "asr.model");
    EXPECT_EQ(crumbs[0].message, "Model ready");
    EXPECT_EQ(crumbs[0].level, ErrorReportLevel::info);
    EXPECT_EQ(crumbs[0].data.size(), 4u);
    EXPECT_EQ(crumbs[0].data.at("voice_model_revision"), "v");
}

TEST(SentryServiceBeforeSend, HangWithoutInAppFramesIsDroppedOtherwiseTagged) {
    auto noInApp = hangEvent({frame("-[NSPasteboard stringForType:]", false)}, {frame("mach_msg", false)});
    EXPECT_TRUE(SentryService::isAppHangWithoutInAppFrames(noInApp));
    EXPECT_FALSE(SentryService::beforeSend(noInApp).has_value());

    auto withInApp = hangEvent({frame("-[NSPasteboard stringForType:]", false)}, {frame("ClipboardMonitor.poll", true)});
    auto sent = SentryService::beforeSend(withInApp);
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->tags.at("app_hang.category"), "pasteboard.string");
    EXPECT_EQ(sent->fingerprint, (std::vector<std::string>{"app-hang", "pasteboard.string"}));

    // The mechanism type must be on the first exception for the drop rule.
    auto secondOnly = noInApp;
    secondOnly.exceptions.insert(secondOnly.exceptions.begin(), ErrorReportException{});
    EXPECT_FALSE(SentryService::isAppHangWithoutInAppFrames(secondOnly));
    ErrorReportEvent noExceptions;
    EXPECT_FALSE(SentryService::isAppHangWithoutInAppFrames(noExceptions));
}

TEST(SentryServiceBeforeSend, CleansUserMessageFramesAndExtra) {
    ErrorReportEvent e;
    e.user = platform::ErrorReportUser{"42", "a@b.example", std::nullopt, std::nullopt};
    e.message = "[Sync] failed for someone@example.org";
    e.tags = {{"keep", "me"}};
    e.fingerprint = {"custom"};
    ErrorReportException ex;
    ex.type = "TypeError";
    ex.stacktrace = ErrorReportStacktrace{{frame("f", true, "/Users/carol/src/a.swift")}};
    e.exceptions.push_back(ex);
    ErrorReportThread t;
    t.stacktrace = ErrorReportStacktrace{{frame("g", false, "/home/dave/src/b.cpp")}};
    e.threads.push_back(t);
    e.extra = {{"token", "Bearer abcdef"}, {"n", 5}, {"list", {"x@y.example", 1}}};
    auto out = SentryService::beforeSend(e);
    ASSERT_TRUE(out.has_value());
    EXPECT_FALSE(out->user.has_value());
    EXPECT_EQ(out->message, "[Sync] failed for <email-redacted>");
    EXPECT_EQ(out->exceptions[0].stacktrace->frames[0].fileName, "/Users/<user>/src/a.swift");
    EXPECT_EQ(out->threads[0].stacktrace->frames[0].fileName, "/home/<user>/src/b.cpp");
    EXPECT_EQ(out->extra.at("token"), "Bearer [REDACTED]");
    EXPECT_EQ(out->extra.at("n"), 5);
    EXPECT_EQ(out->extra.at("list")[0], "<email-redacted>");
    EXPECT_EQ(out->tags, (std::map<std::string, std::string>{{"keep", "me"}}));
    EXPECT_EQ(out->fingerprint, std::vector<std::string>{"custom"});
}

TEST(SentryServiceHangs, CategoryTable) {
    struct Case {
        std::vector<std::string> functions;
        std::optional<std::string> category;
    };
    const Case cases[] = {
        {{"NSPasteboard pasteboardItems", "NSPasteboard"}, "pasteboard.items"},
        {{"-[NSPasteboard stringForType:]"}, "pasteboard.string"},
        {{"AXUIElementCopyAttributeValue", "ScreenTextCaptureService.walk"}, "ax.screen-text"},
        {{"AXUIElementCopyAttributeValue", "TargetProvider.window"}, "ax.window-number"},
        {{"AXUIElementCopyAttributeValue", "TranscriptionPostProcessor.run"}, "ax.postprocess"},
        {{"AXUIElementCopyAttributeValue", "TextBoxContextCaptureService.read"}, "ax.text-box-context"},
        {{"AXUIElementCopyAttributeValue", "ContextCaptureService.capture"}, "ax.context-capture"},
        {{"AXUIElementCopyAttributeValue"}, "ax.copy-attribute"},
        {{"CA::Transaction::commit", "CATransaction flush"}, "ui.display-cycle"},
        {{"_NSDisplayCycleFlush"}, "ui.display-cycle"},
        {{"TextBoxContextCaptureService.read"}, std::nullopt},
        {{"main"}, std::nullopt},
    };
    for (const auto& c : cases) {
        std::vector<ErrorReportFrame> frames;
        for (const auto& f : c.functions) frames.push_back(frame(f, true));
        auto e = hangEvent(frames, {});
        EXPECT_EQ(SentryService::appHangCategory(e), c.category) << c.functions[0];
    }
}

TEST(SentryServiceHangs, StackTextOrderAndHangDetection) {
    ErrorReportEvent e;
    ErrorReportThread t;
    ErrorReportFrame tf;
    tf.function = "threadFn";
    tf.module = "Mod";
    tf.fileName = "t.c";
    tf.package = "pkg";
    t.stacktrace = ErrorReportStacktrace{{tf}};
    e.threads.push_back(t);
    ErrorReportException ex;
    ex.stacktrace = ErrorReportStacktrace{{frame("exFn", false)}};
    e.exceptions.push_back(ex);
    e.stacktrace = ErrorReportStacktrace{{frame("eventFn", false)}};
    EXPECT_EQ(SentryService::stackText(e), "threadFn\nMod\nt.c\npkg\nexFn\neventFn");

    EXPECT_FALSE(SentryService::isAppHangEvent(e));
    auto byMessage = e;
    byMessage.message = "App Hang detected on main thread";
    EXPECT_TRUE(SentryService::isAppHangEvent(byMessage));
    auto byValue = e;
    byValue.exceptions[0].value = "The APP HANG lasted 6 s";
    EXPECT_TRUE(SentryService::isAppHangEvent(byValue));

    // Not a hang: tags and fingerprint stay even when the stack matches a category.
    ErrorReportEvent notHang;
    notHang.stacktrace = ErrorReportStacktrace{{frame("NSPasteboard", true)}};
    notHang.tags = {{"a", "b"}};
    notHang.fingerprint = {"f"};
    SentryService::tagAppHang(notHang);
    EXPECT_EQ(notHang.tags.size(), 1u);
    EXPECT_EQ(notHang.fingerprint, std::vector<std::string>{"f"});
}
