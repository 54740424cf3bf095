#include "platform/errorreport/NoopErrorReportClient.h"
#include "platform/errorreport/RecordingErrorReportClient.h"
#include "platform/errorreport/SentryHttpClient.h"
#include "platform/http/CurlHttpTransport.h"
#include "platform/http/testing/LoopbackServer.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace zorel::platform;

namespace {

BackgroundRunner inlineRunner() {
    return [](std::function<void()> job) { job(); };
}

// Splits an envelope into its three JSON lines.
std::vector<nlohmann::json> envelopeLines(const std::string& body) {
    std::vector<nlohmann::json> out;
    std::istringstream in(body);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty()) out.push_back(nlohmann::json::parse(line));
    }
    return out;
}

ErrorReportOptions optionsFor(const std::string& dsn) {
    ErrorReportOptions o;
    o.dsn = dsn;
    o.environment = "production";
    o.releaseName = "com.example@1.0+7";
    o.distribution = "7";
    o.maxBreadcrumbs = 2;
    o.maxCacheItems = 10;
    return o;
}

}  // namespace

TEST(SentryDsn, ParsesAndBuildsEnvelopeUrl) {
    struct Case {
        std::string dsn;
        std::optional<std::string> url;
    };
    const Case cases[] = {
        {"https://abc123@o1.ingest.example.io/42", "https://o1.ingest.example.io/api/42/envelope/"},
        {"http://key:secret@127.0.0.1:9000/sub/path/7", "http://127.0.0.1:9000/sub/path/api/7/envelope/"},
        {"https://key@host/7/", "https://host/api/7/envelope/"},
        {"ftp://key@host/7", std::nullopt},
        {"https://host/7", std::nullopt},
        {"https://@host/7", std::nullopt},
        {"https://key@host", std::nullopt},
        {"https://key@host/", std::nullopt},
        {"https://key@ho st/1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        auto dsn = SentryDsn::parse(c.dsn);
        ASSERT_EQ(dsn.has_value(), c.url.has_value()) << c.dsn;
        if (dsn) {
            EXPECT_EQ(dsn->envelopeUrl(), *c.url) << c.dsn;
        }
    }
}

TEST(SentryHttpClient, SendsCapturedMessageAsEnvelopeWithScopeAndBreadcrumbs) {
    testkit::LoopbackServer server;
    SentryHttpClient client(std::make_shared<CurlHttpTransport>(), inlineRunner());
    auto options = optionsFor("http://publickey@127.0.0.1:" + std::to_string(server.port()) + "/42");
    std::vector<std::string> seenBySendHook;
    options.beforeSend = [&](ErrorReportEvent e) -> std::optional<ErrorReportEvent> {
        seenBySendHook.push_back(*e.message);
        e.tags["hooked"] = "yes";
        return e;
    };
    client.start(options);
    ASSERT_TRUE(client.isStarted());
    client.configureScope([](ErrorReportScope& s) { s.tags["asr.preparation_phase"] = "ready"; });
    for (const char* m : {"one", "two", "three"}) client.addBreadcrumb({"asr.model", m, ErrorReportLevel::info, {}, 0});
    client.captureMessage("[ASRService] failed", [](ErrorReportScope& s) {
        s.level = ErrorReportLevel::error;
        s.tags["log.source"] = "ASRService";
    });

    auto requests = server.waitForRequests(1);
    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ(r.path, "/api/42/envelope/");
    EXPECT_EQ(r.header("Content-Type"), "application/x-sentry-envelope");
    EXPECT_NE(r.header("X-Sentry-Auth").find("sentry_key=publickey"), std::string::npos);
    auto lines = envelopeLines(r.body);
    ASSERT_EQ(lines.size(), 3u);
    const auto& event = lines[2];
    EXPECT_EQ(lines[0]["event_id"], event["event_id"]);
    EXPECT_EQ(event["event_id"].get<std::string>().size(), 32u);
    EXPECT_EQ(lines[1]["type"], "event");
    EXPECT_EQ(event["message"]["formatted"], "[ASRService] failed");
    EXPECT_EQ(event["level"], "error");
    EXPECT_EQ(event["tags"]["log.source"], "ASRService");
    EXPECT_EQ(event["tags"]["asr.preparation_phase"], "ready");
    EXPECT_EQ(event["tags"]["hooked"], "yes");
    EXPECT_EQ(event["release"], "com.example@1.0+7");
    EXPECT_EQ(event["dist"], "7");
    EXPECT_EQ(event["environment"], "production");
    // Only the newest maxBreadcrumbs are kept.
    ASSERT_EQ(event["breadcrumbs"]["values"].size(), 2u);
    EXPECT_EQ(event["breadcrumbs"]["values"][0]["message"], "two");
    EXPECT_EQ(event["breadcrumbs"]["values"][1]["message"], "three");
    EXPECT_EQ(seenBySendHook, (std::vector<std::string>{"[ASRService] failed"}));
    // The capture's own scope did not leak into the current scope.
    client.captureMessage("plain", nullptr);
    requests = server.waitForRequests(2);
    ASSERT_EQ(requests.size(), 2u);
    auto second = envelopeLines(requests[1].body)[2];
    EXPECT_FALSE(second["tags"].contains("log.source"));
    EXPECT_EQ(second["level"], "info");
}

TEST(SentryHttpClient, BeforeSendCanDropAnEvent) {
    testkit::LoopbackServer server;
    SentryHttpClient client(std::make_shared<CurlHttpTransport>(), inlineRunner());
    auto options = optionsFor("http://k@127.0.0.1:" + std::to_string(server.port()) + "/1");
    options.beforeSend = [](ErrorReportEvent e) -> std::optional<ErrorReportEvent> {
        if (e.message == "drop me") return std::nullopt;
        return e;
    };
    client.start(options);
    client.captureMessage("drop me", nullptr);
    client.captureMessage("keep me", nullptr);
    auto requests = server.waitForRequests(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(envelopeLines(requests[0].body)[2]["message"]["formatted"], "keep me");
}

TEST(SentryHttpClient, DropsEverythingBeforeStartAndWithABadDsn) {
    testkit::LoopbackServer server;
    for (bool start : {false, true}) {
        SentryHttpClient client(std::make_shared<CurlHttpTransport>(), inlineRunner());
        if (start) client.start(optionsFor("not a dsn"));
        EXPECT_FALSE(client.isStarted());
        client.addBreadcrumb({"c", "m", ErrorReportLevel::info, {}, 0});
        client.configureScope([](ErrorReportScope& s) { s.tags["a"] = "b"; });
        client.captureMessage("lost", nullptr);
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST(SentryHttpClient, UserIsSentOnlyWithDefaultPersonalData) {
    for (bool pii : {false, true}) {
        testkit::LoopbackServer server;
        SentryHttpClient client(std::make_shared<CurlHttpTransport>(), inlineRunner());
        auto options = optionsFor("http://k@127.0.0.1:" + std::to_string(server.port()) + "/1");
        options.sendDefaultPii = pii;
        client.start(options);
        client.configureScope([](ErrorReportScope& s) { s.user = ErrorReportUser{"u1", std::nullopt, std::nullopt, std::nullopt}; });
        client.captureMessage("m", nullptr);
        auto event = envelopeLines(server.waitForRequests(1).at(0).body)[2];
        EXPECT_EQ(event.contains("user"), pii);
    }
}

TEST(SentryHttpClient, EventJsonCarriesExceptionsThreadsAndExtra) {
    ErrorReportEvent e;
    e.eventId = std::string(32, 'a');
    e.exceptions.push_back({"NSException", "boom", "AppHang",
                            ErrorReportStacktrace{{{"main", "Zorel", "/home/<user>/x.cpp", "zorel", true, "0x10"}}}});
    e.threads.push_back({1, "main", ErrorReportStacktrace{{{"f", std::nullopt, std::nullopt, std::nullopt, false, std::nullopt}}}});
    e.fingerprint = {"app-hang", "ui.display-cycle"};
    e.extra = {{"count", 3}, {"note", "text"}};
    auto j = SentryHttpClient::eventJson(e);
    EXPECT_EQ(j["exception"]["values"][0]["mechanism"]["type"], "AppHang");
    EXPECT_EQ(j["exception"]["values"][0]["stacktrace"]["frames"][0]["in_app"], true);
    EXPECT_EQ(j["exception"]["values"][0]["stacktrace"]["frames"][0]["filename"], "/home/<user>/x.cpp");
    EXPECT_EQ(j["exception"]["values"][0]["stacktrace"]["frames"][0]["instruction_addr"], "0x10");
    EXPECT_EQ(j["threads"]["values"][0]["stacktrace"]["frames"][0]["in_app"], false);
    EXPECT_FALSE(j["threads"]["values"][0]["stacktrace"]["frames"][0].contains("module"));
    EXPECT_EQ(j["fingerprint"], nlohmann::json({"app-hang", "ui.display-cycle"}));
    EXPECT_EQ(j["extra"]["count"], 3);
    EXPECT_EQ(j["extra"]["note"], "text");
}

// Every client accepts every call in any state without failing.
TEST(ErrorReportClientConformance, EveryClientAcceptsCallsBeforeAndAfterStart) {
    std::vector<std::unique_ptr<ErrorReportClient>> clients;
    clients.push_back(std::make_unique<NoopErrorReportClient>());
    clients.push_back(std::make_unique<RecordingErrorReportClient>());
    clients.push_back(std::make_unique<SentryHttpClient>(std::make_shared<CurlHttpTransport>(),
                                                         [](std::function<void()>) { /* never runs */ }));
    for (auto& c : clients) {
        c->captureMessage("before", nullptr);
        c->addBreadcrumb({"c", "m", ErrorReportLevel::warning, {{"k", "v"}}, 0});
        c->configureScope([](ErrorReportScope& s) { s.tags["t"] = "v"; });
        c->start(optionsFor("http://k@127.0.0.1:9/1"));
        c->captureMessage("after", [](ErrorReportScope& s) { s.level = ErrorReportLevel::error; });
    }
    auto* recording = static_cast<RecordingErrorReportClient*>(clients[1].get());
    ASSERT_EQ(recording->captures().size(), 2u);
    EXPECT_EQ(recording->captures()[1].scope.tags.at("t"), "v");
    EXPECT_EQ(recording->captures()[1].scope.level, ErrorReportLevel::error);
    EXPECT_FALSE(clients[0]->isStarted());
    EXPECT_TRUE(clients[1]->isStarted());
    EXPECT_TRUE(clients[2]->isStarted());
}

TEST(SentryHttpClient, AttachedStackCarriesAddressesAndMarksInAppFrames) {
    testkit::LoopbackServer server;
    SentryHttpClient client(std::make_shared<CurlHttpTransport>(), inlineRunner());
    auto options = optionsFor("http://k@127.0.0.1:" + std::to_string(server.port()) + "/1");
    options.attachStacktrace = true;
    client.start(options);
    client.captureMessage("with stack", nullptr);
    auto event = envelopeLines(server.waitForRequests(1).at(0).body)[2];
    ASSERT_TRUE(event.contains("threads"));
    const auto& frames = event["threads"]["values"][0]["stacktrace"]["frames"];
    ASSERT_GT(frames.size(), 2u);
    for (const auto& f : frames) {
        EXPECT_EQ(f.value("instruction_addr", "").rfind("0x", 0), 0u) << f.dump();
    }
    // Caller-most first: the innermost frame is the capture, in the test executable.
    EXPECT_EQ(frames.back().value("in_app", false), true) << frames.back().dump();
    bool outsideApp = false;
    for (const auto& f : frames) outsideApp = outsideApp || !f.value("in_app", true);
    EXPECT_TRUE(outsideApp);  // the C library starts every program

    options.attachStacktrace = false;
    SentryHttpClient plain(std::make_shared<CurlHttpTransport>(), inlineRunner());
    plain.start(options);
    plain.captureMessage("no stack", nullptr);
    EXPECT_FALSE(envelopeLines(server.waitForRequests(2).at(1).body)[2].contains("threads"));
}
