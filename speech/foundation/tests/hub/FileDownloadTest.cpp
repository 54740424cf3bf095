#include "speech/foundation/DownloadError.h"
#include "speech/foundation/ModelHubFileDownload.h"
#include "speech/foundation/StreamingDownload.h"
#include "speech/foundation/tests/hub/HubTestSupport.h"

#include <csignal>
#include <sys/resource.h>
#include <system_error>
#include <thread>

namespace brannowick {
namespace {

namespace fs = std::filesystem;
using testing::Answer;
using testing::readFile;
using testing::writeFile;

std::string bytes(std::size_t n, char seed = 'a') {
  std::string out(n, '\0');
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>(seed + (i * 7 + i / 13) % 26);
  return out;
}

class FileDownloadTest : public testing::HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    config.timeout = 10;
    config.stallWindow = 0;  // no watchdog unless a test asks for one
    destination = temp / "model" / "w.bin";
    hub().addFile("T/r", "w.bin", {body});
  }

  ModelHub::FileDownloadOutcome fetch(const std::string& path = "w.bin", std::int64_t size = 100,
                                      ModelHub::FileDownloadOptions options = {}) {
    return ModelHub::downloadFile(path, size, "T/r", "main", destination, config, options);
  }
  fs::path partial() const { return fs::path(destination.string() + ".partial"); }
  fs::path validator() const { return fs::path(destination.string() + ".partial.etag"); }
  std::vector<testing::RecordedRequest> fileRequests() { return hub().requestsFor("/resolve/"); }

  const std::string body = bytes(100);
  DownloadConfig config;
  fs::path destination;
};

TEST_F(FileDownloadTest, FreshDownloadLandsInPlaceWithProgress) {
  std::vector<std::pair<std::int64_t, std::int64_t>> progress;
  ModelHub::FileDownloadOptions options;
  options.progress = [&](std::int64_t w, std::int64_t t) { progress.emplace_back(w, t); };
  EXPECT_EQ(fetch("w.bin", 100, options), ModelHub::FileDownloadOutcome::downloaded);
  EXPECT_EQ(readFile(destination), body);
  EXPECT_FALSE(fs::exists(partial()));
  EXPECT_FALSE(fs::exists(validator()));
  ASSERT_EQ(fileRequests().size(), 1u);
  EXPECT_FALSE(fileRequests()[0].has("range"));
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), std::make_pair(std::int64_t{100}, std::int64_t{100}));
}

TEST_F(FileDownloadTest, ExistingDestinationAndEmptyFilesNeedNoRequest) {
  writeFile(destination, "");
  EXPECT_EQ(fetch(), ModelHub::FileDownloadOutcome::alreadyPresent);
  fs::remove(destination);
  EXPECT_EQ(fetch("w.bin", 0), ModelHub::FileDownloadOutcome::createdEmpty);
  EXPECT_TRUE(fs::exists(destination));
  EXPECT_EQ(fs::file_size(destination), 0u);
  EXPECT_TRUE(fileRequests().empty());
}

TEST_F(FileDownloadTest, PathIsPercentEncodedButKeepsItsSeparators) {
  hub().addFile("T/r", "dir/my file+1%.bin", {body});
  EXPECT_EQ(fetch("dir/my file+1%.bin"), ModelHub::FileDownloadOutcome::downloaded);
  EXPECT_EQ(fileRequests()[0].target, "/T/r/resolve/main/dir/my%20file+1%25.bin");
}

TEST_F(FileDownloadTest, ResumesAPartialFileWithItsValidator) {
  writeFile(partial(), body.substr(0, 10));
  writeFile(validator(), "\"v1\"\n");
  EXPECT_EQ(fetch(), ModelHub::FileDownloadOutcome::downloaded);
  EXPECT_EQ(readFile(destination), body);
  ASSERT_EQ(fileRequests().size(), 1u);
  EXPECT_EQ(fileRequests()[0].header("range"), "bytes=10-");
  EXPECT_EQ(fileRequests()[0].header("if-range"), "\"v1\"");
  EXPECT_TRUE(log->contains("Resuming w.bin from byte 10 (attempt 1)"));
}

TEST_F(FileDownloadTest, PartialFilesThatCannotBeResumedStartOver) {
  for (const std::string& storedValidator : {std::string("<none>"), std::string(" \n")}) {
    SCOPED_TRACE(storedValidator);
    fs::remove(destination);
    writeFile(partial(), "garbage");
    if (storedValidator != "<none>") writeFile(validator(), storedValidator);
    const auto before = fileRequests().size();
    EXPECT_EQ(fetch(), ModelHub::FileDownloadOutcome::downloaded);
    EXPECT_EQ(readFile(destination), body);
    EXPECT_FALSE(fileRequests()[before].has("range"));
  }
}

TEST_F(FileDownloadTest, CompletePartialFileIsCheckedWithoutARequest) {
  writeFile(partial(), body);
  writeFile(validator(), "\"v1\"");
  EXPECT_EQ(fetch(), ModelHub::FileDownloadOutcome::downloaded);
  EXPECT_TRUE(fileRequests().empty());
  EXPECT_FALSE(fs::exists(validator()));

  fs::remove(destination);
  writeFile(partial(), "<!DOCTYPE html>" + std::string(85, ' '));  // right size, wrong content
  writeFile(validator(), "\"v1\"");
  EXPECT_EQ(fetch(), ModelHub::FileDownloadOutcome::downloaded);
  EXPECT_EQ(readFile(destination), body);
  ASSERT_EQ(fileRequests().size(), 1u);
  EXPECT_FALSE(fileRequests()[0].has("range"));
}

TEST_F(FileDownloadTest, ValidatorComesFromStrongETagElseLastModified) {
  struct Row {
    std::optional<std::string> etag;
    std::optional<std::string> lastModified;
    std::string expectedIfRange;  // empty: the retry starts over without a range
  };
  const Row rows[] = {
      {"\"strong\"", std::nullopt, "\"strong\""},
      {"W/\"weak\"", "Tue, 14 Nov 2023 22:13:20 GMT", "Tue, 14 Nov 2023 22:13:20 GMT"},
      {std::nullopt, std::nullopt, ""},
  };
  int i = 0;
  for (const auto& row : rows) {
    const std::string path = "v" + std::to_string(i++) + ".bin";
    testing::HubFile file{body, row.etag, row.lastModified};
    hub().addFile("T/r", path, file);
    hub().script("/T/r/resolve/main/" + path, Answer::of(Answer::Kind::cutAfter, 30));
    destination = temp / path;
    EXPECT_EQ(fetch(path), ModelHub::FileDownloadOutcome::downloaded);
    EXPECT_EQ(readFile(destination), body);
    const auto requests = hub().requestsFor(path);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].header("if-range"), row.expectedIfRange);
    EXPECT_EQ(requests[1].header("range"), row.expectedIfRange.empty() ? "" : "bytes=30-");
  }
  EXPECT_EQ(recordedSleeps().size(), 3u);
}

TEST_F(FileDownloadTest, StalledTransferIsRetriedFromTheBytesOnDisk) {
  config.minStallBytes = 1;
  config.stallWindow = 0.3;
  hub().script("/T/r/resolve/main/w.bin", Answer::of(Answer::Kind::stallAfter, 40));
  EXPECT_EQ(fetch(), ModelHub::FileDownloadOutcome::downloaded);
  EXPECT_EQ(readFile(destination), body);
  const auto requests = fileRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].header("range"), "bytes=40-");
  EXPECT_TRUE(log->contains("Download of w.bin stalled (<1 bytes in 0s); cancelling for retry."));
  EXPECT_EQ(recordedSleeps(), std::vector<double>{1.0});
  hub().release();
}

TEST_F(FileDownloadTest, StatusHandling) {
  // 429 with Retry-After, then success: waits the server's 10 s.
  hub().script("/T/r/resolve/main/w.bin", Answer::respond(429, "slow down", {{"Retry-After", "10"}}));
  EXPECT_EQ(fetch(), ModelHub::FileDownloadOutcome::downloaded);
  EXPECT_EQ(recordedSleeps(), std::vector<double>{10.0});
  EXPECT_TRUE(log->contains("Retrying in 10.0s (server Retry-After)."));

  // 500 is retried; 404 is not.
  fs::remove(destination);
  hub().script("/T/r/resolve/main/w.bin", Answer::respond(500, "oops"));
  EXPECT_EQ(fetch(), ModelHub::FileDownloadOutcome::downloaded);
  hub().addFile("T/r", "gone.bin", {body});
  hub().script("/T/r/resolve/main/gone.bin", Answer::respond(404, "nope"), 4);
  destination = temp / "gone.bin";
  try {
    fetch("gone.bin");
    FAIL();
  } catch (const DownloadError& e) {
    EXPECT_EQ(e.kind(), DownloadError::Kind::downloadFailed);
    EXPECT_EQ(hub().requestsFor("gone.bin").size(), 1u);
  }
}

TEST_F(FileDownloadTest, RejectedRangeDiscardsThePartialFile) {
  writeFile(partial(), body.substr(0, 10));
  writeFile(validator(), "\"v1\"");
  hub().script("/T/r/resolve/main/w.bin", Answer::respond(416, ""));
  EXPECT_EQ(fetch(), ModelHub::FileDownloadOutcome::downloaded);
  EXPECT_EQ(readFile(destination), body);
  const auto requests = fileRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(requests[1].has("range"));
}

TEST_F(FileDownloadTest, ResumedRangeMustStartWhereThePartialFileEnds) {
  writeFile(partial(), body.substr(0, 10));
  writeFile(validator(), "\"v1\"");
  hub().script("/T/r/resolve/main/w.bin", Answer::of(Answer::Kind::wrongRangeStart));
  EXPECT_EQ(fetch(), ModelHub::FileDownloadOutcome::downloaded);
  EXPECT_EQ(readFile(destination), body);  // not the first 10 bytes twice
  const auto requests = fileRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(requests[1].has("range"));
}

TEST_F(FileDownloadTest, ServerIgnoringTheRangeStartsTheFileOver) {
  writeFile(partial(), "0123456789");
  writeFile(validator(), "\"v1\"");
  hub().script("/T/r/resolve/main/w.bin", Answer::of(Answer::Kind::ignoreRange));
  EXPECT_EQ(fetch(), ModelHub::FileDownloadOutcome::downloaded);
  EXPECT_EQ(readFile(destination), body);
  EXPECT_EQ(fileRequests().size(), 1u);
}

TEST_F(FileDownloadTest, HtmlAnswersAreRefusedAndLeaveNoPartialFile) {
  struct Row {
    std::string contentType;
    std::string body;
    std::string reason;
  };
  const Row rows[] = {
      {"text/html; charset=UTF-8", "<p>hi</p>", "server returned Content-Type: text/html; charset=utf-8"},
      {"application/octet-stream", "\n<!DOCTYPE HTML><html>" + std::string(78, 'x'), "response body begins with HTML markup"},
  };
  for (const auto& row : rows) {
    hub().script("/T/r/resolve/main/w.bin",
                 Answer::respond(200, row.body, {{"Content-Type", row.contentType}, {"ETag", "\"h\""}}), 4);
    try {
      fetch();
      ADD_FAILURE();
    } catch (const DownloadError& e) {
      EXPECT_EQ(e.kind(), DownloadError::Kind::invalidArtifact);
      EXPECT_EQ(e.reason(), row.reason);
    }
    EXPECT_FALSE(fs::exists(partial()));
    EXPECT_FALSE(fs::exists(validator()));
    EXPECT_FALSE(fs::exists(destination));
  }
}

TEST_F(FileDownloadTest, LastRateLimitIsThrownWithoutItsHint) {
  hub().script("/T/r/resolve/main/w.bin", Answer::respond(503, "", {{"Retry-After", "1"}}), 4);
  try {
    fetch();
    FAIL();
  } catch (const DownloadError& e) {
    EXPECT_EQ(e.kind(), DownloadError::Kind::rateLimited);
    EXPECT_EQ(e.message(), "Rate limited while downloading w.bin (HTTP 503)");
  }
  EXPECT_EQ(fileRequests().size(), 4u);
  EXPECT_EQ(recordedSleeps(), (std::vector<double>{1.0, 2.0, 4.0}));
}

TEST_F(FileDownloadTest, OfflineModeAndBadAddresses) {
  ModelHub::setOfflineMode(true);
  try {
    fetch();
    FAIL();
  } catch (const DownloadError& e) {
    EXPECT_EQ(e.operation(), "download(w.bin)");
  }
  ModelHub::setOfflineMode(false);
  ModelRegistry::setBaseURL("http://bad host");
  EXPECT_THROW(fetch(), ModelRegistry::Error);
  EXPECT_TRUE(fileRequests().empty());
}

TEST_F(FileDownloadTest, CancellationEndsTheTransferAndKeepsThePartialFile) {
  hub().script("/T/r/resolve/main/w.bin", Answer::of(Answer::Kind::stallAfter, 20));
  std::stop_source source;
  ModelHub::FileDownloadOptions options;
  options.stop = source.get_token();
  std::jthread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    source.request_stop();
  });
  EXPECT_THROW(fetch("w.bin", 100, options), CancellationError);
  EXPECT_EQ(fs::file_size(partial()), 20u);
  EXPECT_TRUE(fs::exists(validator()));
  hub().release();
}

TEST_F(FileDownloadTest, StopBeforeTheStartSendsNothing) {
  std::stop_source source;
  source.request_stop();
  ModelHub::FileDownloadOptions options;
  options.stop = source.get_token();
  EXPECT_THROW(fetch("w.bin", 100, options), CancellationError);
  EXPECT_TRUE(fileRequests().empty());
}

TEST_F(FileDownloadTest, WriteFailureEndsTheTransferWithThatError) {
  // A file-size limit stands in for a full disk: writes past 50 bytes fail.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limited = saved;
  limited.rlim_cur = 50;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  try {
    fetch();
    ADD_FAILURE() << "expected the write error";
  } catch (const std::filesystem::filesystem_error& e) {
    EXPECT_EQ(e.code(), std::errc::file_too_large);
  } catch (...) {
    ADD_FAILURE() << "another error than the write error";
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(fileRequests().size(), 1u);  // not retried
  EXPECT_FALSE(fs::exists(destination));
}

TEST_F(FileDownloadTest, StreamDownloadReportsTheResumedTotal) {
  writeFile(partial(), body.substr(0, 10));
  HttpRequest request{hub().url() + "/T/r/resolve/main/w.bin", {}, 10};
  request.headers.set("Range", "bytes=10-");
  std::vector<std::pair<std::int64_t, std::int64_t>> progress;
  StreamDownloadOptions options;
  options.resumeOffset = 10;
  options.onProgress = [&](std::int64_t w, std::int64_t t) { progress.emplace_back(w, t); };
  const auto response = streamDownload(request, partial(), "w.bin", options);
  EXPECT_EQ(response.statusCode, 206);
  EXPECT_EQ(readFile(partial()), body);
  ASSERT_FALSE(progress.empty());
  EXPECT_GT(progress.front().first, 10);
  EXPECT_EQ(progress.back(), std::make_pair(std::int64_t{100}, std::int64_t{100}));

  // A 404 comes back as a response; the file is left as it was.
  const auto missing = streamDownload(HttpRequest{hub().url() + "/T/r/resolve/main/none", {}, 10}, partial(), "none", {});
  EXPECT_EQ(missing.statusCode, 404);
  EXPECT_EQ(readFile(partial()), body);
}

TEST_F(FileDownloadTest, LateResponseCountsAsAStall) {
  hub().setFileDelay(std::chrono::milliseconds(700));
  StreamDownloadOptions options;
  options.minStallBytes = 1;
  options.stallWindow = 0.2;
  try {
    streamDownload(HttpRequest{hub().url() + "/T/r/resolve/main/w.bin", {}, 10}, partial(), "w.bin", options);
    FAIL();
  } catch (const DownloadError& e) {
    EXPECT_EQ(e.kind(), DownloadError::Kind::stalled);
  }
}

TEST_F(FileDownloadTest, InMemoryFetchChecks) {
  auto attempt = [&](const std::string& path) {
    return ModelHub::fetchFileAttempt(path, HttpRequest{hub().url() + "/T/r/resolve/main/" + path, {}, 10},
                                      ModelHub::session());
  };
  EXPECT_EQ(attempt("w.bin").body, body);
  hub().script("/T/r/resolve/main/w.bin", Answer::respond(429, "", {{"Retry-After", "3"}}));
  try {
    attempt("w.bin");
    FAIL();
  } catch (const RetryPolicy::RetryAfterHint& hint) {
    EXPECT_EQ(hint.retryAfter(), 3.0);
  }
  hub().script("/T/r/resolve/main/w.bin", Answer::respond(200, "", {{"Content-Type", "application/json"}}));
  try {
    attempt("w.bin");
    FAIL();
  } catch (const DownloadError& e) {
    EXPECT_EQ(e.reason(), "empty file");
  }
  ModelHub::setOfflineMode(true);
  try {
    attempt("w.bin");
    FAIL();
  } catch (const DownloadError& e) {
    EXPECT_EQ(e.operation(), "fetchFile(w.bin)");
  }
}

}  // namespace
}  // namespace brannowick
