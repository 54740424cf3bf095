#include "speech/foundation/ModelRegistry.h"
#include "speech/foundation/tests/hub/HubTestSupport.h"

namespace brannowick {
namespace {

using RegistryTest = testing::HubTest;

TEST_F(RegistryTest, BaseAddressPrecedence) {
  EXPECT_EQ(ModelRegistry::baseURL(), ModelRegistry::kDefaultBaseURL);
  ::setenv("MODEL_REGISTRY_URL", "http://model.example", 1);
  EXPECT_EQ(ModelRegistry::baseURL(), "http://model.example");
  ::setenv("REGISTRY_URL", "http://registry.example", 1);
  EXPECT_EQ(ModelRegistry::baseURL(), "http://registry.example");
  ModelRegistry::setBaseURL("http://override.example");
  EXPECT_EQ(ModelRegistry::baseURL(), "http://override.example");
  ModelRegistry::setBaseURL(std::nullopt);
  ::setenv("REGISTRY_URL", "", 1);  // present though empty: used as it is
  EXPECT_EQ(ModelRegistry::baseURL(), "");
  ::unsetenv("MODEL_REGISTRY_URL");
}

TEST_F(RegistryTest, OverridesUseTheLongestMatchingKey) {
  ModelRegistry::setRepoPathOverrides({{"A", "Z"}, {"A/b", "B/mirror"}});
  EXPECT_EQ(ModelRegistry::resolveRepoPath("A/b/c"), "B/mirror/c");
  EXPECT_EQ(ModelRegistry::resolveRepoPath("A/b"), "B/mirror");
  EXPECT_EQ(ModelRegistry::resolveRepoPath("A/x"), "Z/x");
  EXPECT_EQ(ModelRegistry::resolveRepoPath("A/bX"), "Z/bX");
  EXPECT_EQ(ModelRegistry::resolveRepoPath("AX/b"), "AX/b");
  ModelRegistry::setRevisionOverrides({{"Tessermond", "abc123"}});
  EXPECT_EQ(ModelRegistry::resolveRevision("Tessermond/silero-vad-coreml", "main"), "abc123");
  EXPECT_EQ(ModelRegistry::resolveRevision("Tessermond2/x", "main"), "main");
}

TEST_F(RegistryTest, AddressBuilders) {
  ModelRegistry::setBaseURL("http://hub.test");
  ModelRegistry::setRepoPathOverrides({{"Tessermond/a", "Mirror/a"}});
  EXPECT_EQ(ModelRegistry::fileURL("Tessermond/a", "x/y.bin", "main"), "http://hub.test/Mirror/a/resolve/main/x/y.bin");
  EXPECT_EQ(ModelRegistry::apiModelsURL("Tessermond/a", "tree/main/sub"), "http://hub.test/api/models/Mirror/a/tree/main/sub");
  EXPECT_EQ(ModelRegistry::apiDatasetsURL("Tessermond/a", "tree/main"), "http://hub.test/api/datasets/Tessermond/a/tree/main");
  EXPECT_EQ(ModelRegistry::datasetFileURL("d/s", "f.txt", "r1"), "http://hub.test/datasets/d/s/resolve/r1/f.txt");
  try {
    ModelRegistry::fileURL("Tessermond/a", "has space.bin", "main");
    FAIL() << "expected invalidURL";
  } catch (const ModelRegistry::Error& e) {
    EXPECT_EQ(e.url(), "http://hub.test/Mirror/a/resolve/main/has space.bin");
    EXPECT_STREQ(e.what(), "Invalid URL construction: http://hub.test/Mirror/a/resolve/main/has space.bin");
  }
  ModelRegistry::setBaseURL("not a url");
  EXPECT_EQ(ModelRegistry::datasetResolveBase("d s", "main"), "not a url/datasets/d s/resolve/main");
}

TEST_F(RegistryTest, RevisionsStayInsideTheirRepository) {
  ModelRegistry::setBaseURL("http://hub.test");
  EXPECT_EQ(ModelRegistry::encodedRevision("refs/pr/1"), "refs/pr/1");
  EXPECT_EQ(ModelRegistry::encodedRevision("v1 beta?x#y%2e"), "v1%20beta%3Fx%23y%252e");
  EXPECT_EQ(ModelRegistry::fileURL("T/a", "f.bin", "v1 beta"), "http://hub.test/T/a/resolve/v1%20beta/f.bin");
  for (const std::string revision : {"", "/main", "../../../other/repo/resolve/main", "main/..", "a/./b", "a//b", "main/", "."}) {
    try {
      ModelRegistry::encodedRevision(revision);
      ADD_FAILURE() << revision;
    } catch (const ModelRegistry::Error& e) {
      EXPECT_NE(std::string(e.what()).find("Invalid revision \"" + revision + "\""), std::string::npos) << e.what();
    }
    EXPECT_THROW(ModelRegistry::fileURL("T/a", "f.bin", revision), ModelRegistry::Error) << revision;
    EXPECT_THROW(ModelRegistry::datasetFileURL("d/s", "f.bin", revision), ModelRegistry::Error) << revision;
    EXPECT_THROW(ModelRegistry::datasetResolveBase("d/s", revision), ModelRegistry::Error) << revision;
  }
}

TEST_F(RegistryTest, ProxiesFromTheEnvironment) {
  const auto https = ModelRegistry::makeProxyConfiguration("http://proxy.local:8080", "HTTPS");
  ASSERT_TRUE(https && https->https);
  EXPECT_EQ(*https->https, (ProxyEndpoint{"proxy.local", 8080}));
  EXPECT_FALSE(https->http);
  EXPECT_TRUE(log->contains("Configured HTTPS proxy: proxy.local:8080"));

  EXPECT_FALSE(ModelRegistry::makeProxyConfiguration("http://proxy.local", "HTTPS"));
  EXPECT_TRUE(log->contains("Invalid HTTPS proxy URL: http://proxy.local"));
  EXPECT_FALSE(ModelRegistry::makeProxyConfiguration("http://proxy.local:1", "SOCKS"));

  ::setenv("https_proxy", "http://a.local:1", 1);
  ::setenv("http_proxy", "http://b.local:2", 1);
  const auto both = ModelRegistry::proxyDictionary();
  ::unsetenv("https_proxy");
  ::unsetenv("http_proxy");
  ASSERT_TRUE(both);
  EXPECT_EQ(both->https, (ProxyEndpoint{"a.local", 1}));
  EXPECT_EQ(both->http, (ProxyEndpoint{"b.local", 2}));
  EXPECT_FALSE(ModelRegistry::proxyDictionary());
}

TEST_F(RegistryTest, ProxyPasswordNeverReachesTheLog) {
  EXPECT_FALSE(ModelRegistry::makeProxyConfiguration("http://user:s3cret@proxy.local", "HTTP"));
  const auto configured = ModelRegistry::makeProxyConfiguration("http://user:s3cret@proxy.local:3128", "HTTP");
  ASSERT_TRUE(configured && configured->http);
  EXPECT_EQ(configured->http->host, "proxy.local");
  for (const auto& message : log->messages()) EXPECT_EQ(message.find("s3cret"), std::string::npos) << message;
  EXPECT_TRUE(log->contains("Invalid HTTP proxy URL: http://<redacted>@proxy.local"));
}

}  // namespace
}  // namespace brannowick
