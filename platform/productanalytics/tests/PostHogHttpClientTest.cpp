#include "platform/http/CurlHttpTransport.h"
#include "platform/http/testing/LoopbackServer.h"
#include "platform/productanalytics/InstallationId.h"
#include "platform/productanalytics/NoopProductAnalyticsClient.h"
#include "platform/productanalytics/PostHogHttpClient.h"
#include "platform/productanalytics/RecordingProductAnalyticsClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

using namespace zorel::platform;

namespace {

BackgroundRunner inlineRunner() {
    return [](std::function<void()> job) { job(); };
}

ProductAnalyticsConfig configFor(const testkit::LoopbackServer& server, bool preload = false) {
    ProductAnalyticsConfig c;
    c.apiKey = "phc_testkey";
    c.host = server.baseUrl() + "/";
    c.preloadFeatureFlags = preload;
    return c;
}

}  // namespace

TEST(PostHogHttpClient, CaptureSendsBatchWithSuperAndPersonProperties) {
    testkit::LoopbackServer server;
    PostHogHttpClient client(std::make_shared<CurlHttpTransport>(), inlineRunner(), "install-1");
    client.setup(configFor(server));
    ASSERT_TRUE(client.isSetUp());
    client.registerProperties({{"app_version", "1.0"}, {"voice_model", "Parakeet Ultra"}});
    client.capture("Transcription.completed", {{"wordCount", 12.0}, {"voice_model", "override"}},
                   {{"ai_enabled", true}});

    auto requests = server.waitForRequests(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/batch/");
    auto body = nlohmann::json::parse(requests[0].body);
    EXPECT_EQ(body["api_key"], "phc_testkey");
    ASSERT_EQ(body["batch"].size(), 1u);
    const auto& e = body["batch"][0];
    EXPECT_EQ(e["event"], "Transcription.completed");
    EXPECT_EQ(e["distinct_id"], "install-1");
    EXPECT_EQ(e["properties"]["wordCount"], 12.0);
    EXPECT_TRUE(e["properties"]["wordCount"].is_number_float());
    EXPECT_EQ(e["properties"]["app_version"], "1.0");
    EXPECT_EQ(e["properties"]["voice_model"], "override");
    EXPECT_EQ(e["properties"]["$set"]["ai_enabled"], true);
    EXPECT_FALSE(e["uuid"].get<std::string>().empty());
}

TEST(PostHogHttpClient, ExceptionCaptureCarriesTheErrorAndProperties) {
    testkit::LoopbackServer server;
    PostHogHttpClient client(std::make_shared<CurlHttpTransport>(), inlineRunner(), "install-1");
    client.setup(configFor(server));
    client.captureException({"ASRService.TranscriptionError", 3, "Audio too short", std::nullopt, {}},
                            {{"source", "ASRService"}});
    auto e = nlohmann::json::parse(server.waitForRequests(1).at(0).body)["batch"][0];
    EXPECT_EQ(e["event"], "$exception");
    EXPECT_EQ(e["properties"]["source"], "ASRService");
    EXPECT_EQ(e["properties"]["$exception_list"][0]["type"], "ASRService.TranscriptionError");
    EXPECT_EQ(e["properties"]["$exception_list"][0]["value"], "Audio too short");
    EXPECT_EQ(e["properties"]["$exception_code"], 3);
}

TEST(PostHogHttpClient, WithoutKeyOrAddressNothingIsSetUpOrSent) {
    testkit::LoopbackServer server;
    struct Case {
        std::string key, host;
    };
    for (const Case& c : {Case{"", server.baseUrl()}, Case{"k", ""}, Case{"k", "ftp://127.0.0.1"}}) {
        PostHogHttpClient client(std::make_shared<CurlHttpTransport>(), inlineRunner(), "id");
        ProductAnalyticsConfig cfg;
        cfg.apiKey = c.key;
        cfg.host = c.host;
        client.setup(cfg);
        EXPECT_FALSE(client.isSetUp());
        client.capture("x", {}, {});
        client.reloadFeatureFlags();
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST(PostHogHttpClient, PreloadedFlagsReachListenersAndFlagReadIsReportedOnce) {
    testkit::LoopbackServer server;
    server.respond("/decide/", 200,
                   R"({"featureFlags":{"app-notice":true},"featureFlagPayloads":{"app-notice":"{\"id\":\"n1\"}"}})");
    PostHogHttpClient client(std::make_shared<CurlHttpTransport>(), inlineRunner(), "install-9");
    std::atomic<int> notified{0};
    client.addFeatureFlagsListener([&] { ++notified; });
    client.setup(configFor(server, /*preload=*/true));
    EXPECT_EQ(notified.load(), 1);
    auto decide = server.requests().at(0);
    EXPECT_EQ(decide.path, "/decide/");
    EXPECT_EQ(decide.query, "v=3");
    EXPECT_EQ(nlohmann::json::parse(decide.body)["distinct_id"], "install-9");
    EXPECT_EQ(client.featureFlag("app-notice"), nlohmann::json(true));
    EXPECT_EQ(client.featureFlagPayload("app-notice"), nlohmann::json("{\"id\":\"n1\"}"));
    EXPECT_FALSE(client.featureFlagPayload("other").has_value());
    client.featureFlag("app-notice");
    auto requests = server.waitForRequests(2);
    ASSERT_EQ(requests.size(), 2u);
    auto called = nlohmann::json::parse(requests[1].body)["batch"][0];
    EXPECT_EQ(called["event"], "$feature_flag_called");
    EXPECT_EQ(called["properties"]["$feature_flag"], "app-notice");
}

TEST(PostHogHttpClient, BadFlagAnswerKeepsNoFlagsAndDoesNotNotify) {
    testkit::LoopbackServer server;
    server.respond("/decide/", 200, "not json");
    PostHogHttpClient client(std::make_shared<CurlHttpTransport>(), inlineRunner(), "i");
    int notified = 0;
    client.addFeatureFlagsListener([&] { ++notified; });
    client.setup(configFor(server, true));
    EXPECT_EQ(notified, 0);
    server.respond("/decide/", 500, "{}");
    client.reloadFeatureFlags();
    EXPECT_EQ(notified, 0);
}

TEST(ProductAnalyticsClientConformance, EveryClientAcceptsCallsWithoutSetup) {
    std::vector<std::unique_ptr<ProductAnalyticsClient>> clients;
    clients.push_back(std::make_unique<NoopProductAnalyticsClient>());
    clients.push_back(std::make_unique<RecordingProductAnalyticsClient>());
    clients.push_back(std::make_unique<PostHogHttpClient>(std::make_shared<CurlHttpTransport>(),
                                                          [](std::function<void()>) {}, "id"));
    for (auto& c : clients) {
        c->registerProperties({{"a", 1}});
        c->capture("e", {{"k", "v"}}, {});
        c->captureException({"d", 1, "text", std::nullopt, {}}, {});
        c->reloadFeatureFlags();
        EXPECT_FALSE(c->featureFlag("f").has_value());
        auto id = c->addFeatureFlagsListener([] {});
        c->removeFeatureFlagsListener(id);
    }
    auto* rec = static_cast<RecordingProductAnalyticsClient*>(clients[1].get());
    EXPECT_EQ(rec->captures().size(), 1u);
    EXPECT_EQ(rec->exceptions().size(), 1u);
    EXPECT_EQ(rec->flagReloads(), 1);
}

TEST(InstallationId, CreatedOnceThenReusedAndRepairedWhenDamaged) {
    auto dir = std::filesystem::temp_directory_path() / ("zorel-id-test-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    auto file = dir / "nested" / "id";
    std::string first = loadOrCreateInstallationId(file);
    EXPECT_EQ(first.size(), 36u);
    EXPECT_EQ(loadOrCreateInstallationId(file), first);
    { std::ofstream(file) << "garbage"; }
    std::string repaired = loadOrCreateInstallationId(file);
    EXPECT_NE(repaired, first);
    EXPECT_EQ(loadOrCreateInstallationId(file), repaired);
    std::filesystem::remove_all(dir);
}

// Captures from several threads at once, sent by workers of their own:
// every event arrives exactly once.
TEST(PostHogHttpClient, ConcurrentCapturesAllArriveOnce) {
    testkit::LoopbackServer server;
    std::mutex workersMutex;
    std::vector<std::thread> workers;
    BackgroundRunner threadRunner = [&](std::function<void()> job) {
        std::lock_guard lock(workersMutex);
        workers.emplace_back(std::move(job));
    };
    {
        PostHogHttpClient client(std::make_shared<CurlHttpTransport>(), threadRunner, "id");
        client.setup(configFor(server));
        std::vector<std::thread> producers;
        for (int t = 0; t < 4; ++t) {
            producers.emplace_back([&client, t] {
                for (int i = 0; i < 25; ++i) client.capture("e", {{"n", t * 100 + i}}, {});
            });
        }
        for (auto& p : producers) p.join();
        for (;;) {
            std::vector<std::thread> batch;
            {
                std::lock_guard lock(workersMutex);
                batch.swap(workers);
            }
            if (batch.empty()) break;
            for (auto& w : batch) w.join();
        }
    }
    std::multiset<int> seen;
    for (const auto& r : server.requests()) {
        const auto body = nlohmann::json::parse(r.body);
        for (const auto& e : body["batch"]) seen.insert(e["properties"]["n"].get<int>());
    }
    ASSERT_EQ(seen.size(), 100u);
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 25; ++i) EXPECT_EQ(seen.count(t * 100 + i), 1u);
    }
}
