#include <gtest/gtest.h>

#include <thread>

#include "transcription/ParakeetDownloadProgressRelay.h"
#include "transcription/TranscriptionError.h"

namespace zorel {
namespace {

using brannowick::DownloadPhase;
using brannowick::DownloadProgress;
using State = TranscriptionPreparationState;

struct Recorder {
  std::vector<State> states;
  PreparationProgressHandler handler() {
    return [this](const State& s) { states.push_back(s); };
  }
};

DownloadProgress downloading(double fraction, int done = 1, int total = 4) {
  return {fraction, DownloadPhase::downloading(done, total)};
}

TEST(ParakeetDownloadProgressRelay, DoublesClampsAndThinsDownloadReports) {
  Recorder r;
  ParakeetDownloadProgressRelay relay(r.handler());
  for (double f : {0.1, 0.102, 0.2, 0.6}) relay.relay(downloading(f));
  ASSERT_EQ(r.states.size(), 3u);
  EXPECT_EQ(r.states[0], State::downloading(0.2, "Downloading model files (1/4)"));
  EXPECT_EQ(r.states[1], State::downloading(0.4, "Downloading model files (1/4)"));
  EXPECT_EQ(r.states[2], State::downloading(1.0, "Downloading model files (1/4)"));
  // At 1 every further download report is relayed again.
  relay.relay(downloading(0.7));
  EXPECT_EQ(r.states.back(), State::downloading(1.0, "Downloading model files (1/4)"));
  EXPECT_EQ(r.states.size(), 4u);
}

TEST(ParakeetDownloadProgressRelay, NeverGoesBackwardsAndMessages) {
  Recorder r;
  ParakeetDownloadProgressRelay relay(r.handler());
  relay.relay(downloading(0.4, 3, 7));
  relay.relay(downloading(0.3));
  relay.relay(downloading(0.45, 0, 0));
  ASSERT_EQ(r.states.size(), 2u);
  EXPECT_EQ(r.states[0], State::downloading(0.8, "Downloading model files (3/7)"));
  EXPECT_EQ(r.states[1], State::downloading(0.9, "Downloading model files..."));
  EXPECT_DOUBLE_EQ(relay.state().maximumDownloadProgress, 0.9);
}

TEST(ParakeetDownloadProgressRelay, ListingAndCompilingPhases) {
  Recorder r;
  ParakeetDownloadProgressRelay relay(r.handler());
  relay.relay({0, DownloadPhase::listing()});
  relay.relay({0.5, DownloadPhase::compiling("Encoder")});
  relay.relay({0.6, DownloadPhase::compiling("Decoder")});
  relay.relay(downloading(0.9));
  relay.relay({0, DownloadPhase::listing()});
  ASSERT_EQ(r.states.size(), 2u);
  EXPECT_EQ(r.states[0], State::downloading(0, "Checking model files..."));
  EXPECT_EQ(r.states[1], State::loading());
  EXPECT_TRUE(relay.state().hasStartedLoading);
}

TEST(ParakeetDownloadProgressRelay, ConcurrentReportsKeepTheMaximum) {
  std::atomic<int> calls{0};
  ParakeetDownloadProgressRelay relay([&](const State&) { ++calls; });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i <= 50; ++i) relay.relay(downloading((i * 4 + t) / 400.0));
    });
  for (auto& th : threads) th.join();
  EXPECT_NEAR(relay.state().maximumDownloadProgress, 1.0, 1e-9);
  EXPECT_LE(calls.load(), 4 * 51);
  EXPECT_GE(calls.load(), 1);
}

TEST(TranscriptionError, TextsAndKinds) {
  auto shortAudio = TranscriptionError::audioTooShort(0.12);
  EXPECT_STREQ(shortAudio.what(), "Audio too short for transcription (0.12 seconds, minimum 0.30 seconds required)");
  EXPECT_EQ(shortAudio.recoverySuggestion(), "Hold the record button longer to capture more audio.");
  EXPECT_DOUBLE_EQ(shortAudio.duration(), 0.12);
  auto offline = TranscriptionError::modelNotAvailableOffline();
  EXPECT_EQ(offline.kind(), TranscriptionError::Kind::modelNotAvailableOffline);
  EXPECT_EQ(offline.errorDescription(),
            "Speech recognition model not available. Please connect to the internet to download it.");
  EXPECT_EQ(offline.recoverySuggestion(),
            "Connect to WiFi or cellular data, then try again. Once downloaded, the model works offline.");
}

}  // namespace
}  // namespace zorel
