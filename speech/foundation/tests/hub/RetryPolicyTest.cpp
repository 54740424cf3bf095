#include "speech/foundation/DomainError.h"
#include "speech/foundation/DownloadError.h"
#include "speech/foundation/RetryPolicy.h"
#include "speech/foundation/tests/hub/HubTestSupport.h"

namespace brannowick {
namespace {

using RetryTest = testing::HubTest;

template <typename E>
std::exception_ptr ptr(E e) {
  return std::make_exception_ptr(std::move(e));
}

TEST(DownloadError, Descriptions) {
  EXPECT_STREQ(DownloadError::stalled("a.bin", 120.0).what(),
               "Download of a.bin stalled (no meaningful progress for 120s); cancelled for retry.");
  EXPECT_STREQ(DownloadError::stalled("a.bin", 0.5).what(),
               "Download of a.bin stalled (no meaningful progress for 0s); cancelled for retry.");
  EXPECT_STREQ(DownloadError::modelMissing("vad", {}).what(),
               "Brannowick offline mode: required models missing for vad: ");
  EXPECT_STREQ(DownloadError::modelMissing("vad", {"a", "b"}).what(),
               "Brannowick offline mode: required models missing for vad: a, b");
  EXPECT_STREQ(DownloadError::downloadFailed("x/y.bin", ptr(DomainError::http(503))).what(),
               "Failed to download x/y.bin: The operation couldn\u2019t be completed. (HTTP error 503.)");
  EXPECT_STREQ(DownloadError::invalidArtifact("p", "empty file").what(),
               "Downloaded artifact for p is invalid (empty file); refusing to cache it.");
  EXPECT_STREQ(DownloadError::networkDisabled("download(vad)").what(), "Brannowick offline mode: download(vad) blocked");
  EXPECT_STREQ(DownloadError::rateLimited(429, "m").what(), "Hugging Face rate limit encountered: m");
  EXPECT_STREQ(DownloadError::invalidResponse().what(), "Received an invalid response from Hugging Face.");
}

TEST(RetryPolicy, TransientErrors) {
  using C = UrlError::Code;
  struct Row {
    std::exception_ptr error;
    bool transient;
  };
  const Row rows[] = {
      {ptr(UrlError(C::notConnectedToInternet, "")), true},
      {ptr(UrlError(C::timedOut, "")), true},
      {ptr(UrlError(C::networkConnectionLost, "")), true},
      {ptr(UrlError(C::cancelled, "")), false},
      {ptr(UrlError(C::badServerResponse, "")), false},
      {ptr(DownloadError::rateLimited(429, "")), true},
      {ptr(DownloadError::stalled("p", 1)), true},
      {ptr(DownloadError::invalidArtifact("p", "r")), true},
      {ptr(DownloadError::htmlErrorResponse("p", "s")), false},
      {ptr(DownloadError::networkDisabled("op")), false},
      {ptr(DownloadError::downloadFailed("p", ptr(DomainError::http(503)))), true},
      {ptr(DownloadError::downloadFailed("p", ptr(DomainError::http(404)))), false},
      {ptr(DownloadError::downloadFailed("p", ptr(DomainError("Other", 503, "")))), false},
      {ptr(RetryPolicy::RetryAfterHint(ptr(DownloadError::rateLimited(429, "")), 45)), false},
      {ptr(CancellationError()), false},
      {ptr(std::runtime_error("disk")), false},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(RetryPolicy::isTransient(rows[i].error), rows[i].transient) << "row " << i;
}

TEST(RetryPolicy, CancellationFollowsUnderlyingErrors) {
  EXPECT_TRUE(RetryPolicy::isCancellation(ptr(CancellationError())));
  EXPECT_TRUE(RetryPolicy::isCancellation(ptr(UrlError(UrlError::Code::cancelled, ""))));
  EXPECT_FALSE(RetryPolicy::isCancellation(ptr(UrlError(UrlError::Code::notConnectedToInternet, ""))));
  EXPECT_TRUE(RetryPolicy::isCancellation(ptr(DomainError(kFileErrorDomain, kUserCancelledError, ""))));
  EXPECT_FALSE(RetryPolicy::isCancellation(ptr(DomainError(kFileErrorDomain, 4, ""))));
  const auto nested = ptr(DomainError(
      "Outer", 1, "", ptr(DomainError("Middle", 2, "", ptr(DomainError(kUrlErrorDomain, -999, ""))))));
  EXPECT_TRUE(RetryPolicy::isCancellation(nested));
  EXPECT_FALSE(RetryPolicy::isCancellation(ptr(DownloadError::stalled("p", 1))));
}

TEST(RetryPolicy, RetryAfterReadsSecondsAndHttpDates) {
  const auto now = std::chrono::system_clock::from_time_t(1700000000);  // Tue, 14 Nov 2023 22:13:20 GMT
  auto parse = [&](const std::string& value) {
    HttpResponse response;
    response.headers.add("retry-after", value);
    return RetryPolicy::parseRetryAfter(response, now);
  };
  EXPECT_EQ(parse("120"), 120.0);
  EXPECT_EQ(parse("1.5"), 1.5);
  EXPECT_EQ(parse("-5"), 0.0);
  EXPECT_FALSE(parse(" 120"));
  EXPECT_FALSE(parse("120 "));
  EXPECT_EQ(parse("Tue, 14 Nov 2023 22:14:20 GMT"), 60.0);
  EXPECT_EQ(parse("Tue, 14 Nov 2023 22:12:20 GMT"), 0.0);
  EXPECT_FALSE(parse("Tuesday, 14-Nov-23 22:14:20 GMT"));
  EXPECT_FALSE(RetryPolicy::parseRetryAfter(HttpResponse{}, now));
}

TEST_F(RetryTest, BacksOffExponentiallyAndHonoursRetryAfter) {
  const AppLogger logger("DownloadUtils");
  int calls = 0;
  const auto hinted = [](double seconds) {
    return RetryPolicy::RetryAfterHint(ptr(DownloadError::rateLimited(429, "m")), seconds);
  };
  // Attempt 1 with a 10 s hint, attempt 2 with 120 s (capped at 30), attempt 3 with 2 s (below 4 s).
  const int value = RetryPolicy::withRetry<int>("f.bin", 4, logger, 1.0, [&](int attempt) -> int {
    ++calls;
    if (attempt == 1) throw hinted(10);
    if (attempt == 2) throw hinted(120);
    if (attempt == 3) throw hinted(2);
    return 7;
  });
  EXPECT_EQ(value, 7);
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(recordedSleeps(), (std::vector<double>{10.0, 30.0, 4.0}));
  const auto lines = log->messages("DownloadUtils");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0],
            "Download attempt 1 for f.bin failed: Hugging Face rate limit encountered: m. Retrying in 10.0s (server Retry-After).");
  EXPECT_EQ(lines[2], "Download attempt 3 for f.bin failed: Hugging Face rate limit encountered: m. Retrying in 4.0s.");
}

TEST_F(RetryTest, StopsOnFinalErrorsAndAfterTheLastAttempt) {
  const AppLogger logger("DownloadUtils");
  int calls = 0;
  EXPECT_THROW(RetryPolicy::withRetry<int>("f", 4, logger, 1.0,
                                           [&](int) -> int {
                                             ++calls;
                                             throw DownloadError::downloadFailed("f", ptr(DomainError::http(404)));
                                           }),
               DownloadError);
  EXPECT_EQ(calls, 1);
  calls = 0;
  try {
    RetryPolicy::withRetry<int>("f", 4, logger, 1.0, [&](int) -> int {
      ++calls;
      throw RetryPolicy::RetryAfterHint(ptr(DownloadError::rateLimited(503, "m")), 1);
    });
    FAIL();
  } catch (const DownloadError& e) {  // unwrapped, never the hint
    EXPECT_EQ(e.kind(), DownloadError::Kind::rateLimited);
  }
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(recordedSleeps(), (std::vector<double>{1.0, 2.0, 4.0}));
}

TEST_F(RetryTest, CancellationDuringTheBackOffEndsAtOnce) {
  const AppLogger logger("DownloadUtils");
  std::stop_source source;
  int calls = 0;
  EXPECT_THROW(RetryPolicy::withRetry<int>(
                   "f", 4, logger, 1.0,
                   [&](int) -> int {
                     ++calls;
                     throw DownloadError::stalled("f", 1);
                   },
                   source.get_token(),
                   [&](std::chrono::nanoseconds, std::stop_token stop) {
                     source.request_stop();
                     throwIfCancelled(stop);
                   }),
               CancellationError);
  EXPECT_EQ(calls, 1);
}

TEST(RetryPolicy, RealSleepIsCancellable) {
  std::stop_source source;
  std::jthread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    source.request_stop();
  });
  const auto sleeper = RetryPolicy::defaultSleeper();
  EXPECT_THROW(sleeper(std::chrono::seconds(30), source.get_token()), CancellationError);
}

}  // namespace
}  // namespace brannowick
