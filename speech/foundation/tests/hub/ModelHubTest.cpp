#include "speech/foundation/DomainError.h"
#include "speech/foundation/DownloadError.h"
#include "speech/foundation/HubSession.h"
#include "speech/foundation/ModelHub.h"
#include "speech/foundation/tests/hub/HubTestSupport.h"

namespace brannowick {
namespace {

using ModelHubTest = testing::HubTest;

TEST(ModelHub, HtmlBodyTest) {
  EXPECT_TRUE(ModelHub::isHTMLBody("\n\n  <!DOCTYPE HTML><html></html>"));
  EXPECT_TRUE(ModelHub::isHTMLBody("<?xml version=\"1.0\"?><Error/>"));
  EXPECT_TRUE(ModelHub::isHTMLBody("\xC2\xA0<html>"));  // no-break space is white space
  EXPECT_FALSE(ModelHub::isHTMLBody("<head></head>"));
  EXPECT_FALSE(ModelHub::isHTMLBody("[{\"type\":\"file\"}]"));
  EXPECT_FALSE(ModelHub::isHTMLBody(""));
  // 511 bytes of JSON and a two-byte character cut by the 512-byte limit.
  std::string json = "{\"k\":\"" + std::string(505, 'a') + "\xC3\xA9\"}";
  EXPECT_FALSE(ModelHub::isHTMLBody(json));
  EXPECT_FALSE(ModelHub::isHTMLBody(std::string(600, ' ') + "<html>"));  // markup beyond the first 512 bytes
}

TEST_F(ModelHubTest, TokenComesFromTheFirstVariableThatIsSet) {
  EXPECT_FALSE(ModelHub::authorizationToken());
  ::setenv("HUGGINGFACEHUB_API_TOKEN", "third", 1);
  EXPECT_EQ(ModelHub::authorizationToken(), "third");
  ::setenv("HUGGING_FACE_HUB_TOKEN", "second", 1);
  EXPECT_EQ(ModelHub::authorizationToken(), "second");
  ::setenv("HF_TOKEN", "", 1);
  EXPECT_EQ(ModelHub::authorizationToken(), "");
}

TEST_F(ModelHubTest, AuthorisedFetchSendsTheBearerAndReturnsAnyStatus) {
  ::setenv("HF_TOKEN", "", 1);
  const auto [body, response] = ModelHub::fetchWithAuth(hub().url() + "/missing/file");
  EXPECT_EQ(response.statusCode, 404);
  EXPECT_EQ(body, "Entry not found");
  ASSERT_EQ(hub().requests().size(), 1u);
  // An empty token still sends the header; the server trims the blank after "Bearer".
  ASSERT_TRUE(hub().requests()[0].has("authorization"));
  EXPECT_EQ(hub().requests()[0].header("authorization"), "Bearer");
}

TEST_F(ModelHubTest, OfflineModeBlocksTheAuthorisedFetch) {
  ModelHub::setOfflineMode(true);
  try {
    ModelHub::fetchWithAuth(hub().url() + "/x");
    FAIL();
  } catch (const DownloadError& e) {
    EXPECT_EQ(e.kind(), DownloadError::Kind::networkDisabled);
    EXPECT_EQ(e.operation(), "fetchWithAuth(" + hub().url() + "/x)");
  }
  EXPECT_TRUE(hub().requests().empty());
}

TEST_F(ModelHubTest, SessionUsesItsOwnProxiesOnly) {
  // The fake hub plays the proxy: a request for another host arrives there.
  const HubSession viaProxy(SessionConfiguration{ProxySettings{std::nullopt, ProxyEndpoint{"127.0.0.1", hub().port()}}});
  const auto result = viaProxy.data(HttpRequest{"http://models.invalid/Tessermond/x/resolve/main/a.bin", {}, 10});
  EXPECT_EQ(result.response.statusCode, 404);
  ASSERT_EQ(hub().requests().size(), 1u);
  EXPECT_EQ(hub().requests()[0].header("host"), "models.invalid");

  // Without session proxies a proxy variable of the environment is not used.
  ::setenv("http_proxy", "http://127.0.0.1:9", 1);
  const HubSession direct;
  const auto plain = direct.data(HttpRequest{hub().url() + "/a", {}, 10});
  ::unsetenv("http_proxy");
  EXPECT_EQ(plain.response.statusCode, 404);
}

TEST_F(ModelHubTest, RedirectsAreFollowedAndHeaderNamesIgnoreCase) {
  hub().addFile("Tessermond/r", "a.bin", {"payload"});
  hub().script("/moved", testing::Answer::respond(302, "",
                                         {{"Location", hub().url() + "/Tessermond/r/resolve/main/a.bin"}}));
  const auto result = ModelHub::session().data(HttpRequest{hub().url() + "/moved", {}, 10});
  EXPECT_EQ(result.response.statusCode, 200);
  EXPECT_EQ(result.body, "payload");
  EXPECT_EQ(result.response.headers.value("etag"), "\"v1\"");
  EXPECT_EQ(result.response.headers.value("ETAG"), "\"v1\"");
}

TEST_F(ModelHubTest, TransportFailuresAreUrlErrors) {
  const int deadPort = [] {
    testing::FakeHub probe;  // a port that was free a moment ago and is closed again
    return probe.port();
  }();
  try {
    ModelHub::session().data(HttpRequest{"http://127.0.0.1:" + std::to_string(deadPort) + "/x", {}, 5});
    FAIL();
  } catch (const UrlError& e) {
    EXPECT_EQ(e.urlCode(), UrlError::Code::cannotConnectToHost);
  }
}

}  // namespace
}  // namespace brannowick
