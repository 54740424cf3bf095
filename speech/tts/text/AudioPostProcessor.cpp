#include "speech/tts/text/AudioPostProcessor.h"

#include <cmath>

namespace brannowick::AudioPostProcessor {

namespace {
constexpr float kTwoPi = 6.283185f;
}

void process(std::vector<float>& samples, bool lowPassEnabled, float sampleRate, float shelfGainDb) {
    highPass(samples, sampleRate, 80.0f);
    if (shelfGainDb < 0.0f) highShelf(samples, sampleRate, 6000.0f, shelfGainDb);
    if (lowPassEnabled) lowPass(samples, sampleRate, 10000.0f);
}

void highPass(std::vector<float>& samples, float sampleRate, float cutoff) {
    if (samples.size() < 2) return;
    const float rc = 1.0f / (kTwoPi * cutoff);
    const float dt = 1.0f / sampleRate;
    const float a = rc / (dt + rc);
    float previous = samples[0];
    float y = 0.0f;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const float x = samples[i];
        y = a * (y + x - previous);
        previous = x;
        samples[i] = y;
    }
}

void lowPass(std::vector<float>& samples, float sampleRate, float cutoff) {
    if (samples.size() < 2) return;
    const float dt = 1.0f / sampleRate;
    const float rc = 1.0f / (kTwoPi * cutoff);
    const float a = dt / (dt + rc);
    float y = samples[0];
    for (std::size_t i = 1; i < samples.size(); ++i) {
        y = (1.0f - a) * y + a * samples[i];
        samples[i] = y;
    }
}

void highShelf(std::vector<float>& samples, float sampleRate, float frequency, float gainDb) {
    if (samples.size() < 3) return;
    const float A = std::pow(10.0f, gainDb / 40.0f);
    const float w = kTwoPi * frequency / sampleRate;
    const float c = std::cos(w);
    const float alpha = std::sin(w) / 1.414f;
    const float g = 2.0f * std::sqrt(A) * alpha;
    const float a0 = (A + 1) - (A - 1) * c + g;
    const float b0 = A * ((A + 1) + (A - 1) * c + g) / a0;
    const float b1 = -2 * A * ((A - 1) + (A + 1) * c) / a0;
    const float b2 = A * ((A + 1) + (A - 1) * c - g) / a0;
    const float a1 = 2 * ((A - 1) - (A + 1) * c) / a0;
    const float a2 = ((A + 1) - (A - 1) * c - g) / a0;
    float z1 = 0.0f, z2 = 0.0f;
    for (float& x : samples) {
        const float in = x;
        const float y = b0 * in + z1;
        z1 = b1 * in - a1 * y + z2;
        z2 = b2 * in - a2 * y;
        x = y;
    }
}

} // namespace brannowick::AudioPostProcessor
