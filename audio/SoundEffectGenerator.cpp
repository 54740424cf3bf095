#include "audio/SoundEffectGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "audio/internal/AudioLog.h"

namespace zorel {
namespace {

constexpr double kTwoPi = 2.0 * M_PI;
constexpr double kDefaultFadeIn = 0.003;  // s
constexpr double kFadeOut = 0.008;        // s

double ramp(double p, double T) { return std::min(1.0, p / T); }
double decay(double p, double k) { return std::pow(1.0 - p, k); }
double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }

double pulse(double p, const std::vector<double>& centres, double width, double cap) {
  if (centres.empty()) return 0.0;
  double sum = 0.0;
  for (double c : centres) sum += std::exp(-(p - c) * (p - c) / width);
  return std::min(cap, sum);
}

struct PulsePattern {
  double duration;
  double startF0, startF1, stopF0, stopF1;
  double h, g, w;
  std::vector<double> startCentres, stopCentres;
};

const std::array<PulsePattern, 4>& pulsePatterns() {
  static const std::array<PulsePattern, 4> patterns = {{
      {0.24, 360, 660, 420, 200, 0.6, 0.28, 0.12, {0.25, 0.52, 0.78}, {0.18, 0.44, 0.70}},
      {0.20, 420, 780, 480, 220, 0.62, 0.22, 0.16, {0.16, 0.38, 0.62, 0.84}, {0.12, 0.34, 0.58, 0.82}},
      {0.30, 320, 640, 400, 180, 0.55, 0.32, 0.10, {0.22, 0.46, 0.70, 0.90}, {0.18, 0.42, 0.68, 0.88}},
      {0.34, 340, 720, 420, 160, 0.58, 0.30, 0.14, {0.14, 0.32, 0.50, 0.68, 0.86},
       {0.10, 0.28, 0.48, 0.68, 0.88}},
  }};
  return patterns;
}

}  // namespace

PhaseOscillator::PhaseOscillator(double sampleRate) : phaseIncrementPerHz(kTwoPi / sampleRate) {}

double PhaseOscillator::step(double frequencyHz) {
  const double value = std::sin(phase);
  phase += phaseIncrementPerHz * frequencyHz;
  if (phase >= kTwoPi) {
    phase -= kTwoPi;
  } else if (phase < 0.0) {
    phase += kTwoPi;
  }
  return value;
}

SoundEffectGenerator::SoundEffectGenerator(std::string logSource, SampleRateProvider sampleRateProvider)
    : logSource_(std::move(logSource)), sampleRateProvider_(std::move(sampleRateProvider)) {}

SoundEffectGenerator::Buffer SoundEffectGenerator::render(
    double durationSeconds, double fadeInSeconds, const char* failureText,
    const std::function<Voice(double sr)>& makeVoice) const {
  const double sr = sampleRateProvider_ ? sampleRateProvider_() : 0.0;
  const double framesExact = sr * durationSeconds;
  const uint32_t n = (std::isfinite(framesExact) && framesExact > 0 && framesExact < 4294967296.0)
                         ? static_cast<uint32_t>(framesExact)
                         : 0;
  auto buffer = n == 0 ? nullptr : platform::AudioPcmBuffer::make({sr, 1}, n);
  float* data = buffer ? buffer->channelData(0) : nullptr;
  if (!data) {
    audiolog::error(failureText, logSource_);
    return nullptr;
  }
  buffer->setFrameLength(n);
  Voice voice = makeVoice(sr);
  for (uint32_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / sr;
    const double p = t / durationSeconds;
    data[i] = static_cast<float>(voice(t, p));
  }
  return applyEdgeFades(std::move(buffer), fadeInSeconds);
}

SoundEffectGenerator::Buffer SoundEffectGenerator::applyEdgeFades(Buffer buffer, double fadeInSeconds) {
  if (!buffer || buffer->channelData(0) == nullptr || buffer->frameLength() < 2) return buffer;
  const uint32_t frames = buffer->frameLength();
  const double sr = buffer->format().sampleRate;
  auto fadeLength = [&](double seconds) -> uint32_t {
    const double raw = std::trunc(seconds * sr);
    if (raw > 1.0) return static_cast<uint32_t>(std::min<double>(raw, frames / 2));
    return 1;
  };
  const uint32_t n = fadeLength(fadeInSeconds);
  const uint32_t m = fadeLength(kFadeOut);
  for (uint32_t ch = 0; ch < buffer->format().channelCount; ++ch) {
    float* x = buffer->channelData(ch);
    float peakBefore = 0.0f;
    for (uint32_t j = 0; j < frames; ++j) peakBefore = std::max(peakBefore, std::fabs(x[j]));
    for (uint32_t j = 0; j < n; ++j)
      x[j] *= static_cast<float>(0.5 - 0.5 * std::cos(M_PI * j / n));
    for (uint32_t k = 0; k < m; ++k)
      x[frames - 1 - k] *= static_cast<float>(0.5 - 0.5 * std::cos(M_PI * k / m));
    float peakAfter = 0.0f;
    for (uint32_t j = 0; j < frames; ++j) peakAfter = std::max(peakAfter, std::fabs(x[j]));
    if (peakAfter > 0.0f && peakAfter < peakBefore) {
      const float gain = peakBefore / peakAfter;
      for (uint32_t j = 0; j < frames; ++j) x[j] *= gain;
    }
  }
  return buffer;
}

SoundEffectGenerator::Buffer SoundEffectGenerator::makeStartSound(StartSoundType type) const {
  switch (type) {
    case StartSoundType::softClick: return makeSoftClick();
    case StartSoundType::chirpUp: return makeChirp(true);
    case StartSoundType::pop: return makePop();
    case StartSoundType::gentleBeep: return makeBeep(Form::start);
    case StartSoundType::crystalPing: return makeCrystal(Form::start);
    case StartSoundType::cosmicSweep: return makeCosmic(Form::start);
    case StartSoundType::pulseRise: return makePulseSeries(Form::start, 0);
    case StartSoundType::auraLift: return makeAuraLift();
    case StartSoundType::novaLaunch: return makeNovaLaunch();
    case StartSoundType::signalLift: return makeSignalLift();
    case StartSoundType::chordAscend: return makeChordAscend();
    case StartSoundType::pulseSpark: return makePulseSeries(Form::start, 1);
    case StartSoundType::pulseGlide: return makePulseSeries(Form::start, 2);
    case StartSoundType::pulseCascade: return makePulseSeries(Form::start, 3);
  }
  return nullptr;
}

SoundEffectGenerator::Buffer SoundEffectGenerator::makeStopSound(StopSoundType type) const {
  switch (type) {
    case StopSoundType::softClick: return makeSoftClick();
    case StopSoundType::chirpDown: return makeChirp(false);
    case StopSoundType::thud: return makeThud();
    case StopSoundType::completionBeep: return makeBeep(Form::stop);
    case StopSoundType::crystalEcho: return makeCrystal(Form::stop);
    case StopSoundType::cosmicFade: return makeCosmic(Form::stop);
    case StopSoundType::pulseFall: return makePulseSeries(Form::stop, 0);
    case StopSoundType::emberGlow: return makeEmberGlow();
    case StopSoundType::novaLanding: return makeNovaLanding();
    case StopSoundType::signalFade: return makeSignalFade();
    case StopSoundType::chordSettle: return makeChordSettle();
    case StopSoundType::pulseSparkReturn: return makePulseSeries(Form::stop, 1);
    case StopSoundType::pulseGlideSettle: return makePulseSeries(Form::stop, 2);
    case StopSoundType::pulseCascadeSettle: return makePulseSeries(Form::stop, 3);
  }
  return nullptr;
}

SoundEffectGenerator::Buffer SoundEffectGenerator::makeSoftClick() const {
  return render(0.05, kDefaultFadeIn, "Failed to create soft click buffer.", [](double) -> Voice {
    auto rng = std::make_shared<std::mt19937>(std::random_device{}());
    auto dist = std::make_shared<std::uniform_real_distribution<double>>(
        -1.0, std::nextafter(1.0, 2.0));  // closed interval [-1, 1]
    return [rng, dist](double t, double) { return std::exp(-100.0 * t) * (*dist)(*rng) * 0.3; };
  });
}

SoundEffectGenerator::Buffer SoundEffectGenerator::makeChirp(bool up) const {
  return render(0.15, kDefaultFadeIn, up ? "Failed to create chirp up buffer." : "Failed to create chirp down buffer.",
                [up](double sr) -> Voice {
                  return [osc = PhaseOscillator(sr), up](double, double p) mutable {
                    const double f = up ? 600 + 600 * p : 1000 - 500 * p;
                    return 0.5 * std::sin(M_PI * p) * osc.step(f);
                  };
                });
}

SoundEffectGenerator::Buffer SoundEffectGenerator::makePop() const {
  return render(0.08, 0.0, "Failed to create pop buffer.", [](double sr) -> Voice {
    return [osc = PhaseOscillator(sr)](double, double p) mutable {
      return 0.6 * std::exp(-15 * p) * osc.step(800);
    };
  });
}

SoundEffectGenerator::Buffer SoundEffectGenerator::makeThud() const {
  return render(0.18, 0.0, "Failed to create thud buffer.", [](double sr) -> Voice {
    return [a = PhaseOscillator(sr), b = PhaseOscillator(sr)](double, double p) mutable {
      const double s = a.step(120) * 1.0 + b.step(240) * 0.3;
      return 0.5 * std::exp(-8 * p) * s;
    };
  });
}

SoundEffectGenerator::Buffer SoundEffectGenerator::makeBeep(Form form) const {
  const double f = form == Form::start ? 700 : 500;
  return render(0.12, kDefaultFadeIn, "Failed to create gentle beep buffer.", [f](double sr) -> Voice {
    return [osc = PhaseOscillator(sr), f](double, double p) mutable {
      return 0.4 * std::sin(M_PI * p) * osc.step(f);
    };
  });
}

SoundEffectGenerator::Buffer SoundEffectGenerator::makeCrystal(Form form) const {
  const bool rising = form == Form::start;
  return render(0.22, kDefaultFadeIn, "Failed to create crystal ping buffer.", [rising](double sr) -> Voice {
    return [vib = PhaseOscillator(sr), a = PhaseOscillator(sr), b = PhaseOscillator(sr),
            c = PhaseOscillator(sr), rising](double, double p) mutable {
      const double v = vib.step(5.5);
      const double base = rising ? 900 : 1200;
      const double slope = rising ? 700 : -500;
      double f = base + slope * p + 35 * v;
      if (f < 80) f = 80;
      const double shape = rising ? std::min(1.0, 1.2 * p) : std::min(1.0, 1.3 * (1 - p));
      const double k = rising ? 2.4 : 3.0;
      const double s = a.step(f) * 0.6 + b.step(1.6 * f) * 0.28 + c.step(2.3 * f) * 0.12;
      return 0.85 * ramp(p, 0.03) * shape * decay(p, k) * s;
    };
  });
}

SoundEffectGenerator::Buffer SoundEffectGenerator::makeCosmic(Form form) const {
  const bool start = form == Form::start;
  return render(0.28, kDefaultFadeIn, "Failed to create cosmic sweep buffer.", [start](double sr) -> Voice {
    return [o1 = PhaseOscillator(sr), o2 = PhaseOscillator(sr), o3 = PhaseOscillator(sr),
            o4 = PhaseOscillator(sr), start](double, double p) mutable {
      const double q = start ? p : 1 - p;
      const double fm = start ? 200 + 340 * q : 420 - 280 * q;
      const double k = start ? 1.6 : 2.2;
      const double s = o1.step(fm) * 0.55 + o2.step(0.5 * fm + 60 * q) * 0.32 +
                       o3.step(1200 + 500 * q) * 0.13 + o4.step(1600 + 300 * q) * 0.08;
      return ramp(p, 0.08) * (0.7 + 0.3 * q) * decay(p, k) * s;
    };
  });
}

SoundEffectGenerator::Buffer SoundEffectGenerator::makePulseSeries(Form form, int pattern) const {
  const auto& patterns = pulsePatterns();
  if (pattern < 0 || pattern >= static_cast<int>(patterns.size())) {
    audiolog::error("Failed to create pulse series buffer.", logSource_);
    return nullptr;
  }
  const PulsePattern& pp = patterns[static_cast<size_t>(pattern)];
  const bool start = form == Form::start;
  return render(pp.duration, kDefaultFadeIn, "Failed to create pulse series buffer.", [&pp, start](double sr) -> Voice {
    return [o1 = PhaseOscillator(sr), o2 = PhaseOscillator(sr), o3 = PhaseOscillator(sr),
            o4 = PhaseOscillator(sr), &pp, start](double, double p) mutable {
      const double f0 = start ? pp.startF0 : pp.stopF0;
      const double f1 = start ? pp.startF1 : pp.stopF1;
      const double f = f0 + (f1 - f0) * p;
      const double k = start ? 2.0 : 2.6;
      const auto& centres = start ? pp.startCentres : pp.stopCentres;
      const double s = o1.step(f) * pp.h + o2.step(0.5 * f) * pp.g + o3.step(1.75 * f) * pp.w +
                       o4.step(1.33 * f) * 0.1;
      return ramp(p, 0.04) * pulse(p, centres, 0.0015, 1.0) * decay(p, k) * s;
    };
  });
}

SoundEffectGenerator::Buffer SoundEffectGenerator::makeAuraLift() const {
  return render(0.26, kDefaultFadeIn, "Failed to create aura lift buffer.", [](double sr) -> Voice {
    return [o = std::array<PhaseOscillator, 5>{PhaseOscillator(sr), PhaseOscillator(sr), PhaseOscillator(sr),
                                                PhaseOscillator(sr), PhaseOscillator(sr)}](double, double p) mutable {
      const double s = o[0].step(260 + 420 * p) * 0.45 + o[1].step(520 + 900 * p) * 0.30 +
                       o[2].step(1300 + 600 * p) * 0.17 + o[3].step(110 + 70 * p) * 0.08 +
                       o[4].step(40 + 25 * p) * 0.06;
      const double env = decay(p, 1.5) * std::min(1.0, ramp(p, 0.06) * (0.85 + 0.25 * std::pow(p, 0.8)));
      return env * s;
    };
  });
}

SoundEffectGenerator::Buffer SoundEffectGenerator::makeNovaLaunch() const {
  return render(0.32, kDefaultFadeIn, "Failed to create nova launch buffer.", [](double sr) -> Voice {
    return [o = std::array<PhaseOscillator, 4>{PhaseOscillator(sr), PhaseOscillator(sr), PhaseOscillator(sr),
                                                PhaseOscillator(sr)}](double, double p) mutable {
      const double fm = 900 + 1200 * std::pow(p, 1.4);
      const double s = o[0].step(320 + 860 * p) * 0.5 + o[1].step(fm) * 0.32 + o[2].step(2.1 * fm) * 0.12 +
                       o[3].step(1.6 * fm) * 0.08;
      return decay(p, 1.8) * (0.7 + 0.3 * p) * ramp(p, 0.05) * s;
    };
  });
}

SoundEffectGenerator::Buffer SoundEffectGenerator::makeSignalLift() const {
  return render(0.27, kDefaultFadeIn, "Failed to create signal lift buffer.", [](double sr) -> Voice {
    static const std::vector<double> centres{0.18, 0.42, 0.68, 0.85};
    return [o = std::array<PhaseOscillator, 3>{PhaseOscillator(sr), PhaseOscillator(sr), PhaseOscillator(sr)}](
               double, double p) mutable {
      const double fA = 380 + 760 * p;
      const double fB = 1100 + 400 * p;
      const double s = o[0].step(fA) * 0.55 + o[1].step(0.6 * fA) * 0.25 + o[2].step(fB) * 0.2;
      return decay(p, 1.9) * (0.6 + 0.4 * p) * ramp(p, 0.04) * pulse(p, centres, 0.0009, 1.0) * s;
    };
  });
}

SoundEffectGenerator::Buffer SoundEffectGenerator::makeChordAscend() const {
  return render(0.30, kDefaultFadeIn, "Failed to create chord ascend buffer.", [](double sr) -> Voice {
    return [notes = std::array<PhaseOscillator, 3>{PhaseOscillator(sr), PhaseOscillator(sr), PhaseOscillator(sr)},
            shimmer = PhaseOscillator(sr)](double, double p) mutable {
      const std::array<double, 3> c{clamp01(p), clamp01((p - 0.04) / 0.96), clamp01((p - 0.08) / 0.92)};
      constexpr std::array<double, 3> base{330, 415, 494};
      constexpr std::array<double, 3> weight{0.5, 0.32, 0.25};
      double s = 0;
      for (size_t k = 0; k < 3; ++k) s += notes[k].step(base[k] + 300 * std::pow(c[k], 1.2)) * weight[k];
      s += shimmer.step(1200 + 500 * p) * 0.1;
      return (0.7 + 0.3 * p) * ramp(p, 0.05) * decay(p, 1.7) * s;
    };
  });
}

SoundEffectGenerator::Buffer SoundEffectGenerator::makeEmberGlow() const {
  return render(0.30, kDefaultFadeIn, "Failed to create ember glow buffer.", [](double sr) -> Voice {
    return [o = std::array<PhaseOscillator, 5>{PhaseOscillator(sr), PhaseOscillator(sr), PhaseOscillator(sr),
                                                PhaseOscillator(sr), PhaseOscillator(sr)}](double, double p) mutable {
      const double fm = 200 - 110 * p;
      const double s = o[0].step(fm) * 0.5 + o[1].step(0.5 * fm) * 0.27 + o[2].step(48) * 0.18 +
                       o[3].step(1.4 * fm) * 0.05 + o[4].step(0.75 * fm) * 0.08;
      return decay(p, 2.4) * (0.25 + 0.75 * std::pow(p, 0.6)) * s;
    };
  });
}

SoundEffectGenerator::Buffer SoundEffectGenerator::makeNovaLanding() const {
  return render(0.34, kDefaultFadeIn, "Failed to create nova landing buffer.", [](double sr) -> Voice {
    return [o = std::array<PhaseOscillator, 4>{PhaseOscillator(sr), PhaseOscillator(sr), PhaseOscillator(sr),
                                                PhaseOscillator(sr)}](double, double p) mutable {
      const double fm = 220 - 120 * std::pow(p, 0.8);
      const double s = o[0].step(fm) * 0.55 + o[1].step(70 + 20 * (1 - p)) * 0.28 +
                       o[2].step(620 - 340 * p) * 0.12 + o[3].step(840 - 360 * p) * 0.08;
      return (0.9 + 0.1 * (1 - p)) * decay(p, 2.6) * s;
    };
  });
}

SoundEffectGenerator::Buffer SoundEffectGenerator::makeSignalFade() const {
  return render(0.28, kDefaultFadeIn, "Failed to create signal fade buffer.", [](double sr) -> Voice {
    static const std::vector<double> centres{0.12, 0.34, 0.56, 0.78};
    return [o = std::array<PhaseOscillator, 4>{PhaseOscillator(sr), PhaseOscillator(sr), PhaseOscillator(sr),
                                                PhaseOscillator(sr)}](double, double p) mutable {
      const double fA = 320 - 140 * p;
      const double fB = 900 - 500 * p;
      const double s = o[0].step(fA) * 0.52 + o[1].step(0.45 * fA) * 0.3 + o[2].step(fB) * 0.18 +
                       o[3].step(1.4 * fB) * 0.07;
      return decay(p, 2.4) * (0.8 + 0.2 * (1 - p)) * pulse(p, centres, 0.0012, 0.95) * s;
    };
  });
}

SoundEffectGenerator::Buffer SoundEffectGenerator::makeChordSettle() const {
  return render(0.32, kDefaultFadeIn, "Failed to create chord settle buffer.", [](double sr) -> Voice {
    return [notes = std::array<PhaseOscillator, 3>{PhaseOscillator(sr), PhaseOscillator(sr), PhaseOscillator(sr)},
            sub = PhaseOscillator(sr)](double, double p) mutable {
      const std::array<double, 3> c{clamp01(p), clamp01((p - 0.05) / 0.95), clamp01((p - 0.1) / 0.9)};
      constexpr std::array<double, 3> base{262, 329, 392};
      constexpr std::array<double, 3> weight{0.48, 0.34, 0.24};
      double s = 0;
      for (size_t k = 0; k < 3; ++k) s += notes[k].step(base[k] - 120 * std::pow(c[k], 1.1)) * weight[k];
      s += sub.step(90) * 0.12;
      return (0.85 + 0.15 * (1 - p)) * decay(p, 2.2) * s;
    };
  });
}

}  // namespace zorel
