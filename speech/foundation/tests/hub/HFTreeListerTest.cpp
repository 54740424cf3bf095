#include "speech/foundation/DownloadError.h"
#include "speech/foundation/HFTreeLister.h"
#include "speech/foundation/tests/hub/HubTestSupport.h"

#include <nlohmann/json.hpp>

#include <map>

namespace brannowick {
namespace {

// Pages by URL; a missing URL fails the test.
class ScriptedPages {
 public:
  void page(const std::string& url, std::string body, long status = 200, std::string link = {}) {
    DataResult r;
    r.body = std::move(body);
    r.response.statusCode = status;
    if (!link.empty()) r.response.headers.add("Link", link);
    pages_[url] = r;
  }
  HFTreeLister::FetchOperation fetch() {
    return [this](const std::string& url) {
      fetched.push_back(url);
      auto it = pages_.find(url);
      if (it == pages_.end()) throw std::runtime_error("unexpected request " + url);
      return it->second;
    };
  }
  std::vector<std::string> fetched;

 private:
  std::map<std::string, DataResult> pages_;
};

class ListerTest : public testing::HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    ModelRegistry::setBaseURL("http://hub.test");
  }
  const std::string root = "http://hub.test/api/models/T/r/tree/main";
  const HFTreeLister::IncludePredicate all = [](const std::string&, bool) { return true; };
};

TEST_F(ListerTest, FoldersContributeTheirFilesInPlace) {
  ScriptedPages pages;
  pages.page(root, R"([{"type":"file","path":"a.json","size":1234},
                       {"type":"directory","path":"m.mlmodelc"},
                       {"type":"file","path":"z.txt","size":"12"},
                       {"type":"file","path":"f.bin","size":12.5},
                       {"type":"file","path":"g.bin","size":40.0},
                       {"type":"file","path":"n.bin"},
                       {"type":"Directory","path":"skip"},{"type":"symlink","path":"s"},{"path":"no-type"}])");
  pages.page(root + "/m.mlmodelc", R"([{"type":"file","path":"m.mlmodelc/w.bin","size":7}])");
  const auto files = HFTreeLister::listTree("T/r", "main", "", all, pages.fetch());
  EXPECT_EQ(files, (std::vector<RemoteFile>{{"a.json", 1234}, {"m.mlmodelc/w.bin", 7}, {"z.txt", -1},
                                            {"f.bin", -1}, {"g.bin", 40}, {"n.bin", -1}}));
  EXPECT_EQ(pages.fetched, (std::vector<std::string>{root, root + "/m.mlmodelc"}));
}

TEST_F(ListerTest, PagingFollowsRelNextAndStopsOnARepeatedCursor) {
  ScriptedPages pages;
  pages.page(root, R"([{"type":"file","path":"1","size":1}])", 200,
             "<http://hub.test/prev>; rel=\"prev\", <http://hub.test/p2>; REL=\"Next Last\"");
  pages.page("http://hub.test/p2", R"([{"type":"file","path":"2","size":1}])", 200, "<http://hub.test/p2>; rel=next");
  const auto files = HFTreeLister::listTree("T/r", "main", "", all, pages.fetch());
  EXPECT_EQ(files.size(), 2u);
  EXPECT_TRUE(log->contains("Pagination cursor for repo root repeats http://hub.test/p2; stopping after 2 page(s)."));

  HttpResponse onlyPrev;
  onlyPrev.headers.add("link", "<http://hub.test/a>; rel=\"prev\", <http://hub.test/b>; rel=last");
  EXPECT_FALSE(HFTreeLister::nextPageURL(onlyPrev));
}

TEST_F(ListerTest, StatusAndBodyErrors) {
  struct Row {
    std::string path;
    long status;
    std::string body;
    DownloadError::Kind kind;
    std::string detail;  // message or snippet
  };
  const std::string html = "\n\n<!DOCTYPE html><html><head><title>" + std::string(200, 'x') + "</title></html>";
  const Row rows[] = {
      {"", 503, "[]", DownloadError::Kind::rateLimited, "Rate limited while listing files (HTTP 503)"},
      {"Encoder.mlmodelc", 429, "[]", DownloadError::Kind::rateLimited,
       "Rate limited while listing files in Encoder.mlmodelc (HTTP 429)"},
      {"", 200, html, DownloadError::Kind::htmlErrorResponse, html.substr(2, 100)},
      {"", 404, R"({"error":"Repository not found"})", DownloadError::Kind::invalidResponse, ""},
      {"", 200, "[1,2]", DownloadError::Kind::invalidResponse, ""},
  };
  for (const auto& row : rows) {
    ScriptedPages pages;
    pages.page(row.path.empty() ? root : root + "/" + row.path, row.body, row.status);
    try {
      HFTreeLister::listTree("T/r", "main", row.path, all, pages.fetch());
      ADD_FAILURE() << "no error for " << row.body;
    } catch (const DownloadError& e) {
      EXPECT_EQ(e.kind(), row.kind);
      if (row.kind == DownloadError::Kind::rateLimited) {
        EXPECT_EQ(e.message(), row.detail);
      }
      if (row.kind == DownloadError::Kind::htmlErrorResponse) {
        EXPECT_EQ(e.snippet(), row.detail);
      }
    }
  }
  for (const char* body : {"{not json", "[{\"type\":\"file\",\"path\":\"a\",\"size\":1e400}]", "\"unterminated"}) {
    ScriptedPages notJson;
    notJson.page(root, body);
    try {
      HFTreeLister::listTree("T/r", "main", "", all, notJson.fetch());
      ADD_FAILURE() << "no error for " << body;
    } catch (const DownloadError& e) {
      EXPECT_EQ(e.kind(), DownloadError::Kind::invalidResponse) << body;
    }
  }
}

TEST_F(ListerTest, EndlessListingsAreRefusedAsInvalid) {
  struct Row {
    const char* name;
    HFTreeLister::FetchOperation fetch;
    const char* logged;
  };
  std::size_t requests = 0;
  const Row rows[] = {
      // Every folder holds one more folder: once followed until the stack overflowed.
      {"folders without end",
       [&](const std::string& url) {
         ++requests;
         const std::string folder = url.substr(root.size() + (url.size() > root.size() ? 1 : 0));
         DataResult r;
         r.response.statusCode = 200;
         r.body = R"json([{"type":"directory","path":")json" + (folder.empty() ? "" : folder + "/") + "d\"}]";
         return r;
       },
       "folders nest deeper than 32 levels"},
      {"pages without end",
       [&](const std::string&) {
         DataResult r;
         r.response.statusCode = 200;
         r.body = "[]";
         r.response.headers.add("Link", "<http://hub.test/page/" + std::to_string(++requests) + ">; rel=next");
         return r;
       },
       "more than 10000 pages"},
      {"entries without end",
       [&](const std::string&) {
         ++requests;
         DataResult r;
         r.response.statusCode = 200;
         r.body = "[";
         for (int k = 0; k <= 100000; ++k) r.body += (k ? "," : "") + std::string(R"json({"type":"file","path":"f)json") + std::to_string(k) + "\"}";
         r.body += "]";
         return r;
       },
       "more than 100000 entries"},
  };
  for (const auto& row : rows) {
    requests = 0;
    try {
      HFTreeLister::listTree("T/r", "main", "", all, row.fetch);
      ADD_FAILURE() << row.name;
    } catch (const DownloadError& e) {
      EXPECT_EQ(e.kind(), DownloadError::Kind::invalidResponse) << row.name;
    }
    EXPECT_LE(requests, 10000u) << row.name;
    EXPECT_TRUE(log->contains(std::string("The listing of T/r is invalid: ") + row.logged)) << row.name;
  }
}

TEST_F(ListerTest, ARevisionThatLeavesTheRepositoryIsRefusedBeforeAnyRequest) {
  ScriptedPages pages;
  EXPECT_THROW(HFTreeLister::listTree("T/r", "../../../other/repo/tree/main", "", all, pages.fetch()), ModelRegistry::Error);
  EXPECT_TRUE(pages.fetched.empty());
  pages.page("http://hub.test/api/models/T/r/tree/refs/pr/1", "[]");
  EXPECT_TRUE(HFTreeLister::listTree("T/r", "refs/pr/1", "", all, pages.fetch()).empty());
}

TEST_F(ListerTest, PathsFromTheNetworkAreCheckedAndFoldersAreNotReentered) {
  ScriptedPages pages;
  pages.page(root, R"([{"type":"file","path":"/etc/passwd","size":1},
                       {"type":"file","path":"../escape.bin","size":1},
                       {"type":"file","path":"a/./b","size":1},
                       {"type":"file","path":"a//b","size":1},
                       {"type":"file","path":"a\\b","size":1},
                       {"type":"file","path":"line\nbreak","size":1},
                       {"type":"directory","path":"loop"},
                       {"type":"file","path":"ok/file.bin","size":3}])");
  pages.page(root + "/loop", R"([{"type":"directory","path":"loop"},{"type":"file","path":"loop/x","size":1}])");
  const auto files = HFTreeLister::listTree("T/r", "main", "", all, pages.fetch());
  EXPECT_EQ(files, (std::vector<RemoteFile>{{"loop/x", 1}, {"ok/file.bin", 3}}));
  EXPECT_EQ(pages.fetched.size(), 2u);
  EXPECT_TRUE(log->contains("Skipping unsafe path in listing of T/r: line\\x0Abreak"));
}

TEST_F(ListerTest, FileNameEntryPointListsOneLevel) {
  auto& fake = hub();
  ::unsetenv("REGISTRY_URL");
  ModelRegistry::setBaseURL(fake.url());
  fake.addFile("T/r", "config.json", {"{}"});
  fake.addFile("T/r", "sub/config.json", {"{}"});
  fake.addFile("T/r", "other.json", {"{}"});
  const auto files = HFTreeLister::listFileNames("T/r", "main", "", {"config.json"}, ModelHub::session());
  EXPECT_EQ(files, (std::vector<RemoteFile>{{"config.json", 2}}));
  EXPECT_EQ(fake.requests().size(), 1u);
}

TEST_F(ListerTest, RealListingWithPagingTokenAndOfflineMode) {
  auto& fake = hub();
  ModelRegistry::setBaseURL(fake.url());
  fake.setPageSize(2);
  for (const char* p : {"a.bin", "b.bin", "c.bin", "d/e.bin", "d/f.bin", "d/g.bin"}) fake.addFile("T/r", p, {"xy"});
  ::setenv("HF_TOKEN", "tok", 1);
  const auto files = HFTreeLister::listExcluding("T/r", "main", "", {}, ModelHub::session());
  EXPECT_EQ(files.size(), 6u);
  EXPECT_EQ(fake.requests().front().target, "/api/models/T/r/tree/main");
  for (const auto& r : fake.requests()) EXPECT_EQ(r.header("authorization"), "Bearer tok");
  const auto skipped = HFTreeLister::listExcluding(
      "T/r", "main", "", [](const std::string& p) { return p == "d"; }, ModelHub::session());
  EXPECT_EQ(skipped.size(), 3u);

  ModelHub::setOfflineMode(true);
  try {
    HFTreeLister::listExcluding("T/r", "main", "", {}, ModelHub::session());
    FAIL();
  } catch (const DownloadError& e) {
    EXPECT_EQ(e.operation(), "listTree(/api/models/T/r/tree/main)");
  }
}

}  // namespace
}  // namespace brannowick
