#pragma once
// Synthesises the start and stop cues: a few sine partials with fixed or
// gliding frequencies under a per-recipe envelope, with raised-cosine fades at
// both ends so a cue never clicks. Each build returns a fresh mono buffer at
// the rate the provider reports at that moment; the generator keeps nothing
// (the cue service caches).
//
// Main-thread-only (the rate provider reads the cue engine's state).
#include <functional>
#include <memory>
#include <string>

#include "audio/SoundType.h"
#include "platform/audio/AudioPcmBuffer.h"

namespace zorel {

// One sine partial's running phase. step() returns sin(phase), then advances
// by phaseIncrementPerHz * frequency and wraps once into [0, 2π).
struct PhaseOscillator {
  double phase = 0.0;                // radians
  double phaseIncrementPerHz = 0.0;  // 2π / sample rate

  explicit PhaseOscillator(double sampleRate = 1.0);
  double step(double frequencyHz);
};

class SoundEffectGenerator {
 public:
  using Buffer = std::shared_ptr<platform::AudioPcmBuffer>;
  using SampleRateProvider = std::function<double()>;  // Hz, finite and > 0

  SoundEffectGenerator(std::string logSource, SampleRateProvider sampleRateProvider);

  // Null on failure (an error line is logged).
  Buffer makeStartSound(StartSoundType type) const;
  Buffer makeStopSound(StopSoundType type) const;

  // Raised-cosine fade-in of fadeInSeconds and fade-out of 8 ms, in place;
  // when the fades lowered a channel's peak the channel is scaled back to it.
  static Buffer applyEdgeFades(Buffer buffer, double fadeInSeconds);

  enum class Form { start, stop };
  Buffer makePulseSeries(Form form, int pattern) const;

 private:
  Buffer makeSoftClick() const;
  Buffer makeChirp(bool up) const;
  Buffer makePop() const;
  Buffer makeThud() const;
  Buffer makeBeep(Form form) const;
  Buffer makeCrystal(Form form) const;
  Buffer makeCosmic(Form form) const;
  Buffer makeAuraLift() const;
  Buffer makeNovaLaunch() const;
  Buffer makeSignalLift() const;
  Buffer makeChordAscend() const;
  Buffer makeEmberGlow() const;
  Buffer makeNovaLanding() const;
  Buffer makeSignalFade() const;
  Buffer makeChordSettle() const;

  // The common frame: N = sr * D frames. makeVoice(sr) returns the frame
  // function (t seconds, p progress in [0, 1)) with its own oscillators.
  using Voice = std::function<double(double t, double p)>;
  Buffer render(double durationSeconds, double fadeInSeconds, const char* failureText,
                const std::function<Voice(double sr)>& makeVoice) const;

  std::string logSource_;
  SampleRateProvider sampleRateProvider_;
};

}  // namespace zorel
