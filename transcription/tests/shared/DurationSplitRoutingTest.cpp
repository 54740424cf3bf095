#include <gtest/gtest.h>

#include <system_error>

#include "platform/log/RecordingLogSink.h"
#include "runtime/Cancellation.h"
#include "runtime/TestRuntime.h"
#include "speech/foundation/DomainError.h"
#include "speech/foundation/ml/ModelError.h"
#include "transcription/DurationSplitRouting.h"
#include "transcription/DurationSplitUseTracker.h"
#include "transcription/TranscriptionError.h"

namespace zorel {
namespace {

namespace DSR = DurationSplitRouting;
using brannowick::DomainError;

std::exception_ptr domain(std::string d, long code, std::string text = "failed", std::exception_ptr under = nullptr) {
  return std::make_exception_ptr(DomainError(std::move(d), code, text, std::move(under)));
}

// An error whose chain holds `target` as its n-th underlying error (0: itself).
std::exception_ptr chained(std::exception_ptr target, int depth) {
  std::exception_ptr e = std::move(target);
  for (int i = 0; i < depth; ++i) e = domain("Wrapper", i, "wrapped", e);
  return e;
}

TEST(DurationSplitRouting, DiskRoom) {
  const auto v2 = ModelOption::parakeetTdt06b;
  EXPECT_TRUE(DSR::hasRoomForDownload(v2, 464413250 + 1000000000, 0));
  EXPECT_FALSE(DSR::hasRoomForDownload(v2, 464413250 + 1000000000 - 1, 0));
  EXPECT_TRUE(DSR::hasRoomForDownload(ModelOption::parakeetUltra, 1000000000, 700000000));
  EXPECT_FALSE(DSR::hasRoomForDownload(ModelOption::parakeetUltra, 1000000000, 100));
  EXPECT_EQ(DSR::hasRoomForDownload(v2, 1464413250, -5), DSR::hasRoomForDownload(v2, 1464413250, 0));

  // Free space is read at the nearest existing folder of a cache not created yet.
  const auto here = DSR::availableBytes(std::filesystem::temp_directory_path());
  ASSERT_TRUE(here);
  EXPECT_GT(*here, 0);
  EXPECT_TRUE(DSR::availableBytes(std::filesystem::temp_directory_path() / "not" / "there" / "yet"));
}

TEST(DurationSplitRouting, OutOfSpaceLooksEightErrorsDeep) {
  const auto posix28 = std::make_exception_ptr(std::system_error(ENOSPC, std::generic_category(), "write"));
  EXPECT_TRUE(DSR::isOutOfSpaceError(posix28));
  EXPECT_TRUE(DSR::isOutOfSpaceError(chained(posix28, 3)));
  EXPECT_TRUE(DSR::isOutOfSpaceError(chained(posix28, 7)));
  EXPECT_FALSE(DSR::isOutOfSpaceError(chained(posix28, 8)));
  EXPECT_TRUE(DSR::isOutOfSpaceError(domain("NSCocoaErrorDomain", 640)));
  EXPECT_FALSE(DSR::isOutOfSpaceError(domain("NSCocoaErrorDomain", 28)));
  EXPECT_FALSE(DSR::isOutOfSpaceError(nullptr));
}

TEST(DurationSplitRouting, DownloadFailureClassification) {
  EXPECT_EQ(DSR::classifyDownloadFailure(domain("ModelDL", -6), false), DSR::DownloadFailure::outOfSpace);
  EXPECT_EQ(DSR::classifyDownloadFailure(domain("ModelDL", -6), true), DSR::DownloadFailure::incomplete);
  EXPECT_EQ(DSR::classifyDownloadFailure(domain("ModelDL", -3), true), DSR::DownloadFailure::timedOut);
  EXPECT_EQ(DSR::classifyDownloadFailure(domain("ModelDL", -1), true), DSR::DownloadFailure::failed);
  EXPECT_EQ(DSR::classifyDownloadFailure(
                std::make_exception_ptr(brannowick::UrlError(brannowick::UrlError::Code::timedOut, "timed out")), true),
            DSR::DownloadFailure::failed);
}

TEST(DurationSplitRouting, ModelRuntimeFailure) {
  using brannowick::ml::ModelError;
  struct Case {
    const char* name;
    std::exception_ptr error;
    bool expected;
  };
  const std::vector<Case> cases{
      {"runtime load failure", std::make_exception_ptr(ModelError(ModelError::Kind::loadFailed, "bad weights")), true},
      {"CoreML domain", domain("com.apple.CoreML", 0, "compile failed"), true},
      {"CoreML memory", domain("com.apple.CoreML", 0, "Not enough MEMORY"), false},
      {"unsupported model", std::make_exception_ptr(ModelError(ModelError::Kind::unsupported, "no such op")), false},
      {"no backend", std::make_exception_ptr(ModelError(ModelError::Kind::noBackend, "nothing runs it")), false},
      {"cocoa 256", domain("NSCocoaErrorDomain", 256), true},
      {"cocoa 259", domain("NSCocoaErrorDomain", 259), true},
      {"cocoa 260", domain("NSCocoaErrorDomain", 260), true},
      {"cocoa 257", domain("NSCocoaErrorDomain", 257), false},
      {"posix 12", std::make_exception_ptr(std::system_error(ENOMEM, std::generic_category(), "alloc")), false},
      {"cancellation", std::make_exception_ptr(runtime::CancellationError()), false},
      {"offline", std::make_exception_ptr(TranscriptionError::modelNotAvailableOffline()), true},
      {"too short", std::make_exception_ptr(TranscriptionError::audioTooShort(0.1)), false},
      {"other", std::make_exception_ptr(std::runtime_error("x")), false},
  };
  for (const auto& c : cases) EXPECT_EQ(DSR::isModelRuntimeFailure(c.error), c.expected) << c.name;
}

TEST(DurationSplitRouting, LabelsRawValuesAndLogLines) {
  EXPECT_EQ(DSR::modelLabel(ModelOption::parakeetTdt06b), "v2");
  EXPECT_EQ(DSR::modelLabel(ModelOption::parakeetTdt11b), "v3");
  EXPECT_EQ(DSR::modelLabel(ModelOption::parakeetEou120m), "Parakeet EOU");
  EXPECT_EQ(DSR::suppressionFromRawValue("memory_pressure_before_load"), DSR::Suppression::memoryPressureBeforeLoad);
  EXPECT_FALSE(DSR::suppressionFromRawValue("Retired"));
  EXPECT_EQ(DSR::Status::failed("load failed"), DSR::Status::failed("load failed"));
  EXPECT_NE(DSR::Status::failed("load failed"), DSR::Status::failed("download failed"));

  auto sink = std::make_shared<platform::RecordingLogSink>();
  platform::ScopedProcessLogSink scoped(sink);
  DSR::logEvent(DSR::Event::deferredPressureBeforeLoad);
  DSR::logEventDetail("route", "model=v2 reason=below_threshold bucket=<3s");
  auto lines = sink->records("com.tolqa.zorel2", "DurationSplit");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].message, "event=deferred_pressure_before_load");
  EXPECT_EQ(lines[1].message, "event=route model=v2 reason=below_threshold bucket=<3s");
  EXPECT_EQ(lines[1].level, platform::LogLevel::Default);
}

TEST(DurationSplitUseTracker, WaitersResumeInOrderWhenTheLastUseEnds) {
  runtime::TestRuntime rt;
  DurationSplitUseTracker tracker;
  std::vector<int> order;
  tracker.beginUse();
  tracker.beginUse();
  auto waiter = [&](int id) {
    return [&tracker, &order, id]() -> runtime::Task<void> {
      co_await tracker.waitUntilIdle();
      order.push_back(id);
    };
  };
  auto w1 = waiter(1), w2 = waiter(2);
  auto h1 = runtime::spawnOnMain(w1);
  auto h2 = runtime::spawnOnMain(w2);
  rt.runUntilIdle();
  EXPECT_EQ(tracker.idleWaiterCount(), 2u);
  tracker.endUse();
  rt.runUntilIdle();
  EXPECT_TRUE(order.empty());
  tracker.endUse();
  rt.runUntilIdle();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_TRUE(h1.isDone() && h2.isDone());

  // Idle: returns without suspending; an unmatched end leaves the count at 0.
  auto w3 = waiter(3);
  rt.run(w3);
  tracker.endUse();
  EXPECT_EQ(tracker.activeUses(), 0);
}

}  // namespace
}  // namespace zorel
