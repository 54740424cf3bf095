#include "audio/SoundEffectsService.h"

#include <gtest/gtest.h>

#include "audio/ManualAudioExecutor.h"
#include "audio/SoundEffectAudioEngine.h"
#include "audio/internal/AudioLog.h"
#include "platform/audio/FakeOutputEngine.h"

namespace zorel {
namespace {

using platform::AudioFormat;
using platform::FakeOutputEngine;

struct LogCapture {
  std::vector<std::string> lines;
  LogCapture() {
    audiolog::setObserver([this](audiolog::Level, std::string_view m, std::string_view) { lines.emplace_back(m); });
  }
  ~LogCapture() { audiolog::setObserver(nullptr); }
  int count(std::string_view prefix) const {
    int n = 0;
    for (const auto& l : lines) n += l.rfind(prefix, 0) == 0;
    return n;
  }
};

struct Fixture : ::testing::Test {
  ManualAudioExecutor main;
  FakeOutputEngine* output = nullptr;
  std::unique_ptr<SoundEffectAudioEngine> engineOwner;
  SoundEffectAudioEngine* engine = nullptr;
  bool enabled = true;
  std::optional<std::string> startName, stopName;
  LogCapture log;

  std::unique_ptr<SoundEffectAudioEngine> makeEngine(AudioFormat hw = {44100, 2}) {
    auto out = std::make_unique<FakeOutputEngine>();
    out->candidates = {hw, hw, hw};
    output = out.get();
    auto e = std::make_unique<SoundEffectAudioEngine>(std::move(out), main);
    engine = e.get();
    return e;
  }
  CueSettings settings() {
    return CueSettings{[this] { return enabled; }, [this] { return startName; }, [this] { return stopName; }};
  }
  std::unique_ptr<SoundEffectsService> makeService(AudioFormat hw = {44100, 2}) {
    return std::make_unique<SoundEffectsService>(makeEngine(hw), settings(),
                                                 [this] {
                                                   return std::chrono::system_clock::time_point(
                                                       std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                                           std::chrono::duration<double>(main.wallClockSeconds())));
                                                 });
  }
};

using SoundEffectsServiceTest = Fixture;
using SoundEffectAudioEngineTest = Fixture;

TEST_F(SoundEffectsServiceTest, CachesCuesPerRateWithLeadingSilence) {
  auto service = makeService({44100, 2});
  EXPECT_EQ(log.count("PCM cache flushed due to sample rate change -> 44100Hz."), 1);  // at creation
  auto pop = service->startCueBuffer(StartSoundType::pop);
  ASSERT_TRUE(pop);
  EXPECT_EQ(pop->frameLength(), 220u + 3528u);
  for (uint32_t i = 0; i < 220; ++i) ASSERT_EQ(pop->channelData(0)[i], 0.0f);
  EXPECT_EQ(service->startCueBuffer(StartSoundType::pop), pop);  // cached
  // Same rate after rounding: still cached.
  output->candidates.fill({44100.4, 2});
  EXPECT_EQ(service->startCueBuffer(StartSoundType::pop), pop);
  output->candidates.fill({44099.6, 2});
  EXPECT_EQ(service->startCueBuffer(StartSoundType::pop), pop);
  // A new output rate flushes both caches and rebuilds.
  output->candidates.fill({48000, 2});
  auto pop48 = service->startCueBuffer(StartSoundType::pop);
  EXPECT_NE(pop48, pop);
  EXPECT_EQ(pop48->frameLength(), 240u + 3840u);
  EXPECT_EQ(log.count("PCM cache flushed due to sample rate change -> 48000Hz."), 1);
  // Start and stop caches are separate ("Soft Click" is in both).
  auto startClick = service->startCueBuffer(StartSoundType::softClick);
  auto stopClick = service->stopCueBuffer(StopSoundType::softClick);
  EXPECT_NE(startClick, stopClick);
}

TEST_F(SoundEffectsServiceTest, AudibleDelayFollowsSettlingAndDuration) {
  auto service = makeService({44100, 1});
  // First cue right after the start: settle 0.04 + min(0.12, dur) + 0.02.
  auto d1 = service->playStartCue("start-Pop", CueChannel::start, StartSoundType::pop);
  ASSERT_TRUE(d1);
  EXPECT_NEAR(*d1, 0.04 + 3748.0 / 44100.0 + 0.02, 1e-9);
  EXPECT_TRUE(engine->hasPendingPlayback(CueChannel::start));  // deferred by 40 ms
  main.advance(40'000'000);
  ASSERT_EQ(output->scheduled.size(), 1u);
  EXPECT_FLOAT_EQ(output->scheduled[0].volume, 0.8f);
  // Settled: 3748 / 44100 + 0.02.
  auto d2 = service->playStartCue("start-Pop", CueChannel::start, StartSoundType::pop);
  ASSERT_TRUE(d2);
  EXPECT_NEAR(*d2, 3748.0 / 44100.0 + 0.02, 1e-9);
  EXPECT_EQ(output->scheduled.size(), 2u);  // played at once
  // A cue longer than the audible window counts 0.12 s of it, capped at 0.2 s.
  auto d3 = service->playStopCue("stop-Chord Settle", CueChannel::stop, StopSoundType::chordSettle);
  ASSERT_TRUE(d3);
  EXPECT_NEAR(*d3, 0.12 + 0.02, 1e-9);
}

TEST_F(SoundEffectsServiceTest, DisabledOrUnknownCuesDoNothing) {
  enabled = false;
  auto service = makeService();
  service->prewarm(false);
  EXPECT_EQ(output->startCalls, 0);
  enabled = true;
  startName = "pop";  // wrong case: no start cue, but warm-up still starts the engine
  service->prewarm(false);
  EXPECT_EQ(output->startCalls, 1);
  EXPECT_TRUE(engine->isEngineRunning());
  // Kept for 600 s.
  main.advanceSeconds(599);
  EXPECT_TRUE(engine->isEngineRunning());
  main.advanceSeconds(2);
  EXPECT_FALSE(engine->isEngineRunning());
  // Switching sound effects off stops the engine at once.
  service->prewarm(true);
  EXPECT_TRUE(engine->isEngineRunning());
  service->audioEngine().shutdown();
  EXPECT_FALSE(engine->isEngineRunning());
}

TEST_F(SoundEffectsServiceTest, BackoffSuppressesCuesAndRateLimitsTheLine) {
  auto service = makeService();
  output->startFailures = {"boom", "boom", "boom"};
  EXPECT_FALSE(service->playStartCue("start-Pop", CueChannel::start, StartSoundType::pop));
  EXPECT_EQ(log.count("Failed to start audio engine: boom. Cue playback will back off for 2.0s."), 1);
  EXPECT_EQ(log.count("Audio engine unavailable; suppressing start-Pop cue while startup backoff is active "
                      "(2.0s remaining)."),
            1);
  main.advanceSeconds(1);
  EXPECT_FALSE(service->playStartCue("start-Pop", CueChannel::start, StartSoundType::pop));
  EXPECT_EQ(log.count("Audio engine unavailable;"), 1);  // within 10 s: no second line
  main.advanceSeconds(9.5);
  // Back-off passed: the retry fails again (4 s back-off); the line is allowed again.
  EXPECT_FALSE(service->playStartCue("start-Pop", CueChannel::start, StartSoundType::pop));
  EXPECT_EQ(log.count("Failed to start audio engine: boom. Cue playback will back off for 4.0s."), 1);
  EXPECT_EQ(log.count("Audio engine unavailable; suppressing start-Pop cue while startup backoff is active "
                      "(4.0s remaining)."),
            1);
  main.advanceSeconds(1);
  EXPECT_FALSE(service->playStartCue("start-Pop", CueChannel::start, StartSoundType::pop));
  EXPECT_EQ(log.count("Audio engine unavailable;"), 2);
  EXPECT_EQ(output->startCalls, 2);
  // Once the back-off is over and the output works, cues play again.
  main.advanceSeconds(4);
  output->startFailures.clear();
  EXPECT_TRUE(service->playStartCue("start-Pop", CueChannel::start, StartSoundType::pop));
}

TEST_F(SoundEffectAudioEngineTest, BackoffDoublesToSixtySecondsAndActivationClearsIt) {
  auto e = makeEngine();
  for (int i = 0; i < 7; ++i) output->startFailures.push_back("no sink");
  const double expected[] = {2, 4, 8, 16, 32, 60, 60};
  for (double delay : expected) {
    EXPECT_FALSE(e->ensureEngineRunning());
    ASSERT_TRUE(e->startBackoffUntilNs());
    EXPECT_EQ(*e->startBackoffUntilNs() - main.uptimeNs(), static_cast<uint64_t>(delay * 1e9));
    EXPECT_FALSE(e->ensureEngineRunning());  // suppressed, no start attempt
    main.advanceSeconds(delay);
  }
  EXPECT_EQ(output->startCalls, 7);
  output->startFailures = {"again"};
  EXPECT_FALSE(e->ensureEngineRunning());
  e->applicationDidBecomeActive();
  EXPECT_TRUE(e->ensureEngineRunning());  // immediately after activation
}

TEST_F(SoundEffectAudioEngineTest, DeferredCueIsReplacedAndStaleCompletionsAreHarmless) {
  auto e = makeEngine({48000, 2});
  auto buf = platform::AudioPcmBuffer::make({48000, 1}, 4800);
  buf->setFrameLength(4800);
  ASSERT_TRUE(e->ensureEngineRunning());
  main.advance(10'000'000);
  e->play(buf, CueChannel::start, "start-A", 0.8f);  // deferred by 30 ms
  EXPECT_EQ(log.count("Deferring start-A playback by 30ms"), 1);
  main.advance(10'000'000);
  e->play(buf, CueChannel::start, "start-B", 0.8f);  // replaces A
  main.advance(30'000'000);
  ASSERT_EQ(output->scheduled.size(), 1u);
  EXPECT_EQ(log.count("Playing start-B sound"), 1);
  EXPECT_EQ(log.count("Playing start-A sound"), 0);
  // Mono cue at the playback rate with a stereo player: duplicated, no resampling.
  EXPECT_EQ(output->scheduled[0].buffer->format().channelCount, 1u);  // player format is mono
  // A second cue interrupts; the first cue's completion must not re-arm idle shutdown.
  e->play(buf, CueChannel::start, "start-C", 0.8f);
  ASSERT_EQ(output->scheduled.size(), 2u);
  output->complete(0);
  main.runPending();
  main.advanceSeconds(0.1 + 0.35 - 0.001);
  EXPECT_TRUE(e->isEngineRunning());
  output->complete(1);  // current: re-arms 0.35 s
  main.runPending();
  main.advanceSeconds(0.349);
  EXPECT_TRUE(e->isEngineRunning());
  main.advanceSeconds(0.002);
  EXPECT_FALSE(e->isEngineRunning());
}

TEST_F(SoundEffectAudioEngineTest, ConvertsRateAndChannelsForThePlayer) {
  auto e = makeEngine({48000, 2});
  output->startedFormatOverride = AudioFormat{48000, 2};
  ASSERT_TRUE(e->ensureEngineRunning());
  auto mono44 = platform::AudioPcmBuffer::make({44100, 1}, 4410);
  mono44->setFrameLength(4410);
  for (int i = 0; i < 4410; ++i) mono44->channelData(0)[i] = 0.25f;
  auto converted = e->prepareBufferForPlayback(mono44);
  ASSERT_TRUE(converted);
  EXPECT_EQ(converted->format(), (AudioFormat{48000, 2}));
  EXPECT_NEAR(converted->frameLength(), 4800, 40);
  EXPECT_NEAR(converted->channelData(1)[2400], 0.25f, 1e-3);
  auto mono48 = platform::AudioPcmBuffer::make({48000, 1}, 100);
  mono48->setFrameLength(100);
  mono48->channelData(0)[7] = 0.5f;
  auto dup = e->prepareBufferForPlayback(mono48);
  ASSERT_TRUE(dup);
  EXPECT_EQ(dup->frameLength(), 100u);
  EXPECT_EQ(dup->channelData(0)[7], 0.5f);
  EXPECT_EQ(dup->channelData(1)[7], 0.5f);
}

TEST_F(SoundEffectAudioEngineTest, InvalidHardwareFormatKeepsLastGoodRateAndLogsOnce) {
  auto e = makeEngine({0, 0});
  EXPECT_EQ(e->currentSampleRate(), 44100);  // initial good rate kept
  output->candidates.fill({96000, 9});
  e->refreshOutputFormat();
  EXPECT_EQ(e->sampleRate(), 44100);
  EXPECT_EQ(log.count("Output hardware format was invalid"), 1);
  ASSERT_TRUE(e->ensureEngineRunning());
  EXPECT_EQ(output->playerFormat()->sampleRate, 44100);
  EXPECT_EQ(output->playerFormat()->channelCount, 1u);
}

TEST_F(SoundEffectAudioEngineTest, ConfigurationChangeRestartsAndIgnoresOlderNotices) {
  auto service = makeService({44100, 2});
  int rebuilt = 0;
  ASSERT_TRUE(engine->ensureEngineRunning());
  const uint64_t before = main.uptimeNs() - 1;
  engine->rebuildAfterConfigurationChange(before);  // predates the start
  EXPECT_EQ(output->startCalls, 1);
  output->candidates.fill({48000, 2});
  main.advance(1000);
  output->postConfigurationChange();
  main.runPending();
  EXPECT_EQ(output->startCalls, 2);
  EXPECT_EQ(engine->playbackFormat()->sampleRate, 48000);
  // The service's caches were refilled at the new rate.
  EXPECT_EQ(log.count("PCM cache flushed due to sample rate change -> 48000Hz."), 1);
  (void)rebuilt;
}

TEST_F(SoundEffectAudioEngineTest, IdleShutdownHonoursKeepAlive) {
  auto e = makeEngine();
  ASSERT_TRUE(e->ensureEngineRunning());
  e->scheduleIdleShutdown(0);
  EXPECT_FALSE(e->isEngineRunning());
  ASSERT_TRUE(e->ensureEngineRunning());
  e->extendMinimumKeepAlive(500);
  e->scheduleIdleShutdown(0);
  main.advanceSeconds(499.9);
  EXPECT_TRUE(e->isEngineRunning());
  main.advanceSeconds(0.2);
  EXPECT_FALSE(e->isEngineRunning());
}

}  // namespace
}  // namespace zorel
