#include "hotkeys/MediaPlaybackService.h"

#include "runtime/TestRuntime.h"

#include <gtest/gtest.h>

#include <deque>

namespace zorel {
namespace {

using platform::NowPlayingCommand;
using platform::NowPlayingQueryResult;
using platform::NowPlayingSnapshot;
using PR = MediaPlaybackService::PauseResult;

const NowPlayingSnapshot kSong{"spotify", 300, "Song", true};
NowPlayingSnapshot paused(NowPlayingSnapshot s) {
  s.isPlaying = false;
  return s;
}

// Answers each command from a script; every call takes `callSeconds` on the clock.
class ScriptedTransport : public platform::NowPlayingTransporting {
 public:
  explicit ScriptedTransport(double& clock) : clock_(clock) {}
  NowPlayingQueryResult run(NowPlayingCommand c, double limit) override {
    commands.push_back(c);
    limits.push_back(limit);
    clock_ += callSeconds;
    if (answers.empty()) return platform::NowPlayingUnavailable{};
    auto a = answers.front();
    answers.pop_front();
    return a;
  }
  std::deque<NowPlayingQueryResult> answers;
  std::vector<NowPlayingCommand> commands;
  std::vector<double> limits;
  double callSeconds = 0.01;

 private:
  double& clock_;
};

class InlineExecutor : public runtime::Executor {
 public:
  void post(runtime::Job job) override { job(); }
};

class MediaPlaybackServiceTest : public ::testing::Test {
 protected:
  MediaPlaybackServiceTest() : transport(std::make_shared<ScriptedTransport>(clock)) {
    MediaPlaybackService::Environment env;
    env.transport = transport;
    env.ownBundleIdentifier = "zorel";
    env.now = [this] { return clock; };
    env.delay = [this](double s) -> runtime::Task<void> {
      clock += s;
      co_return;
    };
    env.blockingDelay = [this](double s) { clock += s; };
    env.transportQueue = std::make_shared<InlineExecutor>();
    service = MediaPlaybackService::create(env);
  }
  PR pause(double timeout = 1.2) {
    return rt.run([&]() -> runtime::Task<PR> { co_return co_await service->pauseIfPlaying(timeout); });
  }
  void resume(PR r) {
    rt.run([&]() -> runtime::Task<void> { co_await service->resumeIfPaused(r); });
  }
  std::string fullLastLine() const { return service->logLines().empty() ? "" : service->logLines().back(); }
  // The last line without its elapsed-time suffix " (<n>ms)".
  std::string lastLine() const {
    auto line = fullLastLine();
    const auto at = line.rfind(" (");
    if (at != std::string::npos && line.size() > 3 && line.compare(line.size() - 3, 3, "ms)") == 0) line.resize(at);
    return line;
  }

  runtime::TestRuntime rt;
  double clock = 100;
  std::shared_ptr<ScriptedTransport> transport;
  std::shared_ptr<MediaPlaybackService> service;
};

TEST_F(MediaPlaybackServiceTest, NothingPlayingOrOwnItem) {
  transport->answers = {platform::NowPlayingNothing{}};
  EXPECT_EQ(pause(), PR::notPlaying);
  EXPECT_EQ(transport->commands.size(), 1u);
  resume(PR::notPlaying);
  EXPECT_EQ(transport->commands.size(), 1u);
  transport->answers = {NowPlayingSnapshot{"zorel", 1, "x", true}};
  EXPECT_EQ(pause(), PR::notPlaying);
  EXPECT_FALSE(service->ownedPause());
}

TEST_F(MediaPlaybackServiceTest, PauseConfirmedThenResumed) {
  transport->answers = {kSong, paused(kSong), paused(kSong), kSong};
  EXPECT_EQ(pause(), PR::pausedViaMediaRemote);
  EXPECT_EQ(lastLine(), "paused spotify");
  EXPECT_EQ(service->ownedPause(), kSong);
  resume(PR::pausedViaMediaRemote);
  EXPECT_EQ(transport->commands,
            (std::vector<NowPlayingCommand>{NowPlayingCommand::get, NowPlayingCommand::pause, NowPlayingCommand::get,
                                            NowPlayingCommand::play}));
  EXPECT_EQ(lastLine(), "sent play to spotify; result: playing");
  EXPECT_FALSE(service->ownedPause());
  resume(PR::pausedViaMediaRemote);  // a second resume finds no ownership
  EXPECT_EQ(transport->commands.size(), 4u);
}

TEST_F(MediaPlaybackServiceTest, SlowFirstReadSkipsThePause) {
  transport->callSeconds = 0.75;
  transport->answers = {kSong};
  EXPECT_EQ(pause(), PR::unknown);
  EXPECT_EQ(fullLastLine(), "pause skipped for spotify: state query was too slow (750ms)");
  EXPECT_FALSE(service->ownedPause());
}

TEST_F(MediaPlaybackServiceTest, UnconfirmedPauseKeepsOwnershipAndResumeSkipsAPlayingItem) {
  transport->answers = {kSong, kSong, kSong, kSong, kSong};
  EXPECT_EQ(pause(), PR::pauseUnconfirmed);
  EXPECT_EQ(lastLine(), "pause not confirmed for spotify (result: playing); ducking as well");
  EXPECT_TRUE(service->ownedPause());
  resume(PR::pauseUnconfirmed);
  EXPECT_EQ(lastLine(), "resume skipped for spotify: playing");
  EXPECT_EQ(transport->commands.back(), NowPlayingCommand::get);
  EXPECT_FALSE(service->ownedPause());
}

TEST_F(MediaPlaybackServiceTest, ResumeAfterSwitchOrUnavailableReads) {
  transport->answers = {kSong, paused(kSong)};
  ASSERT_EQ(pause(), PR::pausedViaMediaRemote);
  transport->answers = {NowPlayingSnapshot{"vlc", 9, "Film", true}};
  resume(PR::pausedViaMediaRemote);
  EXPECT_EQ(lastLine(), "resume skipped for spotify: switched to vlc");
  transport->answers = {kSong, paused(kSong)};
  ASSERT_EQ(pause(), PR::pausedViaMediaRemote);
  transport->answers = {platform::NowPlayingUnavailable{}, platform::NowPlayingUnavailable{}, paused(kSong), kSong};
  resume(PR::pausedViaMediaRemote);
  EXPECT_EQ(lastLine(), "sent play to spotify; result: playing");
}

TEST_F(MediaPlaybackServiceTest, IgnoredPlayGetsAToggle) {
  transport->answers = {kSong, paused(kSong)};
  ASSERT_EQ(pause(), PR::pausedViaMediaRemote);
  transport->answers = {paused(kSong), paused(kSong), paused(kSong), paused(kSong), kSong};
  resume(PR::pausedViaMediaRemote);
  EXPECT_EQ(transport->commands.back(), NowPlayingCommand::togglePlayPause);
  EXPECT_EQ(lastLine(), "play ignored by spotify; sent toggle; result: playing");
}

TEST_F(MediaPlaybackServiceTest, SleepDropsOwnershipAndRefusesPauses) {
  transport->answers = {kSong, paused(kSong)};
  ASSERT_EQ(pause(), PR::pausedViaMediaRemote);
  service->handleSystemSleep();
  EXPECT_EQ(lastLine(), "dropping pause ownership of spotify for system sleep");
  const auto calls = transport->commands.size();
  EXPECT_EQ(pause(), PR::notPlaying);
  EXPECT_EQ(transport->commands.size(), calls);
  service->handleSystemWake();
  resume(PR::pausedViaMediaRemote);
  EXPECT_EQ(transport->commands.size(), calls);
}

TEST_F(MediaPlaybackServiceTest, ZeroTimeoutDoesNotEvenRead) {
  EXPECT_EQ(pause(0), PR::unknown);
  EXPECT_TRUE(transport->commands.empty());
  EXPECT_EQ(lastLine(), "pause skipped: now-playing state unavailable");
}

TEST_F(MediaPlaybackServiceTest, ResumeBeforeQuit) {
  transport->answers = {NowPlayingSnapshot{std::nullopt, 5, "Clip", true}, NowPlayingSnapshot{std::nullopt, 5, "Clip", false}};
  ASSERT_EQ(pause(), PR::pausedViaMediaRemote);
  transport->answers = {platform::NowPlayingUnavailable{}};
  service->resumeBeforeQuit();
  EXPECT_EQ(lastLine(), "resume before quit skipped for unknown app: state unavailable");
  EXPECT_FALSE(service->ownedPause());
  service->resumeBeforeQuit();  // nothing owned: nothing happens
  EXPECT_EQ(transport->commands.size(), 3u);
}

}  // namespace
}  // namespace zorel
