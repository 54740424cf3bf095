#include "platform/http/CurlHttpTransport.h"
#include "platform/http/testing/LoopbackServer.h"
#include "platform/telemetry/RecordingTelemetrySignalClient.h"
#include "platform/telemetry/TelemetryDeckHttpClient.h"

#include <gtest/gtest.h>

using namespace zorel::platform;

namespace {
BackgroundRunner inlineRunner() {
    return [](std::function<void()> job) { job(); };
}
}  // namespace

TEST(TelemetryDeckHttpClient, SignalIsPostedWithAppIdHashedUserAndPayload) {
    testkit::LoopbackServer server;
    TelemetryDeckHttpClient client(std::make_shared<CurlHttpTransport>(), inlineRunner());
    client.configure({"APP-ID-1", server.baseUrl() + "/v2/", "installation-xyz", false});
    ASSERT_TRUE(client.isConfigured());
    client.signal("Transcription.completed", {{"wordCount", "12"}, {"modelId", "Parakeet Ultra"}});
    client.signal("App.sessionStarted", {});
    auto requests = server.waitForRequests(2);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/v2/");
    auto first = nlohmann::json::parse(requests[0].body);
    ASSERT_TRUE(first.is_array());
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]["appID"], "APP-ID-1");
    EXPECT_EQ(first[0]["type"], "Transcription.completed");
    EXPECT_EQ(first[0]["payload"]["wordCount"], "12");
    EXPECT_EQ(first[0]["isTestMode"], "false");
    const std::string user = first[0]["clientUser"];
    EXPECT_EQ(user.size(), 64u);
    EXPECT_EQ(requests[0].body.find("installation-xyz"), std::string::npos);
    auto second = nlohmann::json::parse(requests[1].body)[0];
    EXPECT_EQ(second["clientUser"], user);
    EXPECT_EQ(second["sessionID"], first[0]["sessionID"]);
    EXPECT_TRUE(second["payload"].empty());
}

TEST(TelemetryDeckHttpClient, UnconfiguredClientDropsSignals) {
    testkit::LoopbackServer server;
    for (TelemetryConfig cfg : {TelemetryConfig{"", server.baseUrl() + "/v2/", "i", false},
                                TelemetryConfig{"APP", "", "i", false}}) {
        TelemetryDeckHttpClient client(std::make_shared<CurlHttpTransport>(), inlineRunner());
        client.configure(cfg);
        EXPECT_FALSE(client.isConfigured());
        client.signal("x", {});
    }
    TelemetryDeckHttpClient never(std::make_shared<CurlHttpTransport>(), inlineRunner());
    never.signal("x", {});
    EXPECT_TRUE(server.requests().empty());
}

TEST(TelemetrySignalClientConformance, EveryClientAcceptsSignalsInAnyState) {
    std::vector<std::unique_ptr<TelemetrySignalClient>> clients;
    clients.push_back(std::make_unique<NoopTelemetrySignalClient>());
    clients.push_back(std::make_unique<RecordingTelemetrySignalClient>());
    clients.push_back(std::make_unique<TelemetryDeckHttpClient>(std::make_shared<CurlHttpTransport>(),
                                                                [](std::function<void()>) {}));
    for (auto& c : clients) {
        c->signal("before", {{"k", "v"}});
        c->configure({"APP", "http://127.0.0.1:9/v2/", "i", false});
        c->signal("after", {});
    }
    auto* rec = static_cast<RecordingTelemetrySignalClient*>(clients[1].get());
    ASSERT_EQ(rec->signals().size(), 2u);
    EXPECT_EQ(rec->signals()[0].parameters.at("k"), "v");
    EXPECT_TRUE(clients[2]->isConfigured());
}
