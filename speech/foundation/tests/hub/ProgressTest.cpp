#include "speech/foundation/ConcurrentProgress.h"
#include "speech/foundation/ProgressReporter.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace brannowick {
namespace {

struct Recorder {
  std::vector<DownloadProgress> reports;
  ProgressHandler handler() {
    return [this](const DownloadProgress& p) { reports.push_back(p); };
  }
};

TEST(ConcurrentProgress, ByteFractionsNeverGoBackwards) {
  Recorder r;
  ConcurrentProgress progress(ProgressReporter{r.handler(), 1.0}, 2000, 2);
  progress.updateInFlight(0, 600);
  progress.updateInFlight(1, 400);
  EXPECT_DOUBLE_EQ(r.reports.back().fractionCompleted, 0.5);
  EXPECT_EQ(progress.completeFile(0, 1000), 1);
  EXPECT_DOUBLE_EQ(r.reports.back().fractionCompleted, 0.7);
  EXPECT_EQ(r.reports.back().phase, DownloadPhase::downloading(1, 2));
  progress.updateInFlight(1, 100);  // restarted transfer
  EXPECT_DOUBLE_EQ(r.reports.back().fractionCompleted, 0.7);
}

TEST(ConcurrentProgress, WithoutByteTotalsFilesCount) {
  Recorder r;
  ConcurrentProgress progress(ProgressReporter{r.handler(), 0.5}, 0, 4);
  progress.updateInFlight(0, 100);
  EXPECT_TRUE(r.reports.empty());
  progress.completeFile(0, -1);
  EXPECT_DOUBLE_EQ(r.reports.back().fractionCompleted, 0.125);
  Recorder none;
  ConcurrentProgress empty(ProgressReporter{none.handler(), 1.0}, 0, 0);
  empty.completeFile(0, 0);
  EXPECT_DOUBLE_EQ(none.reports.back().fractionCompleted, 1.0);
}

TEST(ConcurrentProgress, ConcurrentReportersAreSerialised) {
  std::vector<double> seen;  // written only by the handler, which runs under the aggregate's lock
  ConcurrentProgress progress(ProgressReporter{[&](const DownloadProgress& p) { seen.push_back(p.fractionCompleted); }, 0.5},
                              8000, 8);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < 8; ++t)
      threads.emplace_back([&progress, t] {
        for (int b = 1; b <= 1000; b += 7) progress.updateInFlight(t, b);
        progress.completeFile(t, 1000);
      });
  }
  ASSERT_FALSE(seen.empty());
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i - 1], seen[i]);
  EXPECT_DOUBLE_EQ(seen.back(), 0.5);
}

TEST(ProgressReporter, ReportsScaledBytesOfTheCurrentFile) {
  Recorder r;
  const ProgressReporter reporter{r.handler(), 0.5};
  reporter.reportBytes(50, 100, 300, 1, 3);
  ASSERT_EQ(r.reports.size(), 1u);
  EXPECT_DOUBLE_EQ(r.reports[0].fractionCompleted, 0.25);
  EXPECT_EQ(r.reports[0].phase, DownloadPhase::downloading(1, 3));
  reporter.reportBytes(500, 100, 300, 1, 3);
  EXPECT_DOUBLE_EQ(r.reports.back().fractionCompleted, 0.5);
  reporter.reportBytes(10, 0, 0, 0, 3);
  EXPECT_EQ(r.reports.size(), 2u);
}

}  // namespace
}  // namespace brannowick
