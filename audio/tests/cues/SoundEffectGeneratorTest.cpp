#include "audio/SoundEffectGenerator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zorel {
namespace {

SoundEffectGenerator generatorAt(double rate) {
  return SoundEffectGenerator("SoundEffectGenerator", [rate] { return rate; });
}

TEST(SoundType, ParsesOnlyExactStoredNames) {
  for (auto type : allStartSoundTypes()) EXPECT_EQ(startSoundTypeFromName(storedName(type)), type);
  for (auto type : allStopSoundTypes()) EXPECT_EQ(stopSoundTypeFromName(storedName(type)), type);
  for (const char* bad : {"pop", "Pop ", " Pop", "POP", "", "Thud"})
    EXPECT_FALSE(startSoundTypeFromName(bad).has_value()) << bad;
  for (const char* bad : {"thud", "Thud ", "Pop", "Soft click"})
    EXPECT_FALSE(stopSoundTypeFromName(bad).has_value()) << bad;
  EXPECT_EQ(storedName(allStartSoundTypes()[2]), "Pop");
  EXPECT_EQ(storedName(allStopSoundTypes()[2]), "Thud");
  EXPECT_EQ(storedName(allStopSoundTypes()[13]), "Pulse Cascade Settle");
}

TEST(SoundEffectGenerator, FrameCountsFollowRateAndDuration) {
  struct Case {
    double rate;
    uint32_t pop, thud, click;
  };
  for (const Case& c : {Case{44100, 3528, 7938, 2205}, Case{48000, 3840, 8640, 2400}, Case{8000, 640, 1440, 400}}) {
    auto gen = generatorAt(c.rate);
    EXPECT_EQ(gen.makeStartSound(StartSoundType::pop)->frameLength(), c.pop) << c.rate;
    EXPECT_EQ(gen.makeStopSound(StopSoundType::thud)->frameLength(), c.thud) << c.rate;
    auto click = gen.makeStartSound(StartSoundType::softClick);
    EXPECT_EQ(click->frameLength(), c.click) << c.rate;
    EXPECT_EQ(click->frameCapacity(), c.click);
    EXPECT_EQ(click->format().channelCount, 1u);
    EXPECT_EQ(click->format().sampleRate, c.rate);
  }
}

TEST(SoundEffectGenerator, EveryCueStartsAndEndsSilentAndStaysInRange) {
  auto gen = generatorAt(48000);
  auto check = [](const SoundEffectGenerator::Buffer& b, std::string_view name) {
    ASSERT_TRUE(b) << name;
    const float* x = b->channelData(0);
    EXPECT_EQ(x[0], 0.0f) << name;
    EXPECT_EQ(x[b->frameLength() - 1], 0.0f) << name;
    float peak = 0;
    for (uint32_t i = 0; i < b->frameLength(); ++i) {
      ASSERT_TRUE(std::isfinite(x[i])) << name;
      peak = std::max(peak, std::fabs(x[i]));
    }
    EXPECT_GT(peak, 0.01f) << name;
    EXPECT_LE(peak, 1.2f) << name;  // the chord settle's partial weights sum to 1.18
  };
  for (auto t : allStartSoundTypes()) check(gen.makeStartSound(t), storedName(t));
  for (auto t : allStopSoundTypes()) check(gen.makeStopSound(t), storedName(t));
}

TEST(SoundEffectGenerator, DeterministicRecipesRepeatAndNoiseDoesNot) {
  auto gen = generatorAt(44100);
  auto a = gen.makeStartSound(StartSoundType::crystalPing);
  auto b = gen.makeStartSound(StartSoundType::crystalPing);
  ASSERT_EQ(a->frameLength(), b->frameLength());
  EXPECT_TRUE(std::equal(a->channelData(0), a->channelData(0) + a->frameLength(), b->channelData(0)));
  auto c1 = gen.makeStartSound(StartSoundType::softClick);
  auto c2 = gen.makeStartSound(StartSoundType::softClick);
  EXPECT_FALSE(std::equal(c1->channelData(0), c1->channelData(0) + c1->frameLength(), c2->channelData(0)));
}

TEST(SoundEffectGenerator, BeepFormsDifferOnlyInPitch) {
  auto gen = generatorAt(48000);
  auto gentle = gen.makeStartSound(StartSoundType::gentleBeep);
  auto completion = gen.makeStopSound(StopSoundType::completionBeep);
  ASSERT_EQ(gentle->frameLength(), completion->frameLength());
  // Count zero crossings: 700 Hz vs 500 Hz over 0.12 s.
  auto crossings = [](const SoundEffectGenerator::Buffer& b) {
    int n = 0;
    const float* x = b->channelData(0);
    for (uint32_t i = 1; i < b->frameLength(); ++i)
      if ((x[i - 1] < 0) != (x[i] < 0)) ++n;
    return n;
  };
  EXPECT_NEAR(crossings(gentle), 2 * 700 * 0.12, 4);
  EXPECT_NEAR(crossings(completion), 2 * 500 * 0.12, 4);
}

TEST(SoundEffectGenerator, PopFollowsItsFormulaWithoutFadeIn) {
  auto gen = generatorAt(48000);
  auto pop = gen.makeStartSound(StartSoundType::pop);
  // Frame i = 0.6 exp(-15p) sin(2π 800 i / sr); no fade-in and no rescale
  // (the peak lies outside the fade-out).
  for (uint32_t i : {1u, 10u, 100u, 1000u}) {
    const double p = (i / 48000.0) / 0.08;
    const double expected = 0.6 * std::exp(-15 * p) * std::sin(2 * M_PI * 800 * i / 48000.0);
    EXPECT_NEAR(pop->channelData(0)[i], expected, 1e-5) << i;
  }
}

TEST(SoundEffectGenerator, EdgeFadesRestoreThePeakTheyLowered) {
  // Loudest frame inside the fade-in region: rescaled back to the old peak.
  auto buf = platform::AudioPcmBuffer::make({1000, 1}, 100);
  buf->setFrameLength(100);
  for (int i = 0; i < 100; ++i) buf->channelData(0)[i] = 0.1f;
  buf->channelData(0)[1] = 0.9f;
  SoundEffectGenerator::applyEdgeFades(buf, 0.003);  // n = 3 frames, m = 8 frames
  float peak = 0;
  for (int i = 0; i < 100; ++i) peak = std::max(peak, std::fabs(buf->channelData(0)[i]));
  EXPECT_FLOAT_EQ(peak, 0.9f);
  EXPECT_EQ(buf->channelData(0)[0], 0.0f);
  EXPECT_EQ(buf->channelData(0)[99], 0.0f);

  // Peak in the middle: untouched there, no rescale.
  auto mid = platform::AudioPcmBuffer::make({1000, 1}, 100);
  mid->setFrameLength(100);
  for (int i = 0; i < 100; ++i) mid->channelData(0)[i] = 0.1f;
  mid->channelData(0)[50] = 0.7f;
  SoundEffectGenerator::applyEdgeFades(mid, 0.003);
  EXPECT_FLOAT_EQ(mid->channelData(0)[50], 0.7f);
  EXPECT_FLOAT_EQ(mid->channelData(0)[40], 0.1f);

  // Two frames: both fade lengths are 1, both frames become 0, no rescale.
  auto two = platform::AudioPcmBuffer::make({48000, 1}, 2);
  two->setFrameLength(2);
  two->channelData(0)[0] = 0.5f;
  two->channelData(0)[1] = -0.5f;
  SoundEffectGenerator::applyEdgeFades(two, 0.003);
  EXPECT_EQ(two->channelData(0)[0], 0.0f);
  EXPECT_EQ(two->channelData(0)[1], 0.0f);
}

TEST(PhaseOscillator, WrapsOnceIntoRange) {
  PhaseOscillator osc(8.0);  // 2π/8 per Hz
  EXPECT_EQ(osc.step(4.0), 0.0);
  EXPECT_NEAR(osc.phase, M_PI, 1e-12);
  osc.step(4.0);
  EXPECT_NEAR(osc.phase, 0.0, 1e-12);  // 2π wrapped to 0
  osc.step(-1.0);
  EXPECT_NEAR(osc.phase, 2 * M_PI - M_PI / 4, 1e-12);
}

TEST(SoundEffectGenerator, ZeroFramesFailsWithItsLine) {
  auto gen = generatorAt(1.0);  // 0.08 s at 1 Hz truncates to 0 frames
  EXPECT_EQ(gen.makeStartSound(StartSoundType::pop), nullptr);
  EXPECT_EQ(gen.makeStopSound(StopSoundType::pulseFall), nullptr);
}

}  // namespace
}  // namespace zorel
