#include "platform/http/CurlHttpTransport.h"
#include "platform/http/testing/LoopbackServer.h"

#include <gtest/gtest.h>

using namespace zorel::platform;

TEST(CurlHttpTransport, PostsBodyAndHeadersAndReturnsStatus) {
    testkit::LoopbackServer server;
    server.respond("/ingest", 202, R"({"accepted":true})");
    CurlHttpTransport transport;
    HttpRequest req;
    req.url = server.baseUrl() + "/ingest";
    req.headers = {{"Content-Type", "application/json"}, {"X-Test", "yes"}};
    req.body = R"({"a":1})";
    HttpResponse res = transport.post(req);
    EXPECT_EQ(res.status, 202);
    EXPECT_TRUE(res.ok());
    EXPECT_EQ(res.body, R"({"accepted":true})");
    auto got = server.requests();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].method, "POST");
    EXPECT_EQ(got[0].path, "/ingest");
    EXPECT_EQ(got[0].body, R"({"a":1})");
    EXPECT_EQ(got[0].header("X-Test"), "yes");
    EXPECT_EQ(got[0].header("Content-Type"), "application/json");
}

TEST(CurlHttpTransport, ServerErrorIsNotOk) {
    testkit::LoopbackServer server;
    server.respondByDefault(503, "busy");
    CurlHttpTransport transport;
    HttpRequest req;
    req.url = server.baseUrl() + "/x";
    HttpResponse res = transport.post(req);
    EXPECT_EQ(res.status, 503);
    EXPECT_FALSE(res.ok());
    EXPECT_TRUE(res.error.empty());
}

TEST(CurlHttpTransport, RefusedConnectionReportsErrorWithoutUrl) {
    int port;
    {
        testkit::LoopbackServer server;  // learn a free port, then close it
        port = server.port();
    }
    CurlHttpTransport transport;
    HttpRequest req;
    req.url = "http://127.0.0.1:" + std::to_string(port) + "/secret-path?key=abc";
    req.connectTimeout = std::chrono::milliseconds(1000);
    req.totalTimeout = std::chrono::milliseconds(2000);
    HttpResponse res = transport.post(req);
    EXPECT_EQ(res.status, 0);
    EXPECT_FALSE(res.ok());
    EXPECT_FALSE(res.error.empty());
    EXPECT_EQ(res.error.find("secret-path"), std::string::npos);
    EXPECT_EQ(res.error.find("key=abc"), std::string::npos);
}

TEST(CurlHttpTransport, DoesNotFollowRedirects) {
    testkit::LoopbackServer target;
    httplib::Server redirector;
    redirector.Post("/r", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(target.baseUrl() + "/landed", 307);
    });
    int port = redirector.bind_to_any_port("127.0.0.1");
    std::thread t([&] { redirector.listen_after_bind(); });
    while (!redirector.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    CurlHttpTransport transport;
    HttpRequest req;
    req.url = "http://127.0.0.1:" + std::to_string(port) + "/r";
    req.headers = {{"Authorization", "Bearer abc"}};
    HttpResponse res = transport.post(req);
    redirector.stop();
    t.join();
    EXPECT_EQ(res.status, 307);
    EXPECT_TRUE(target.requests().empty());
}
