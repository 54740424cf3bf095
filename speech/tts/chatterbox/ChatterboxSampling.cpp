#include "speech/tts/chatterbox/ChatterboxSampling.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_set>

namespace brannowick::ChatterboxSampling {

namespace {

constexpr float kNegativeInfinity = -std::numeric_limits<float>::infinity();

void penalise(std::span<float> logits, std::span<const int64_t> previous, float penalty, bool finiteOnly) {
    std::unordered_set<int64_t> seen;
    for (int64_t id : previous) {
        if (id < 0 || static_cast<std::size_t>(id) >= logits.size() || !seen.insert(id).second) continue;
        float& v = logits[static_cast<std::size_t>(id)];
        if (finiteOnly && !std::isfinite(v)) continue;
        v = v < 0 ? v * penalty : v / penalty;
    }
}

// Ids by value, largest first; equal values keep ascending id order.
std::vector<std::size_t> orderByValue(std::span<const float> values) {
    std::vector<std::size_t> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return values[a] > values[b]; });
    return order;
}

// Walks the ids upwards, subtracting each positive weight from the target.
int64_t draw(std::span<const float> weights, float target) {
    int64_t chosen = 0;
    for (std::size_t id = 0; id < weights.size(); ++id) {
        if (!(weights[id] > 0)) continue;
        target -= weights[id];
        chosen = static_cast<int64_t>(id);
        if (target <= 0) break;
    }
    return chosen;
}

} // namespace

int64_t sampleMultilingual(std::span<float> logits, std::span<const int64_t> previous, SplitMix64& rng, float temperature,
                           float repetitionPenalty, float minP, float topP) {
    if (repetitionPenalty != 1.0f) penalise(logits, previous, repetitionPenalty, false);
    if (temperature != 1.0f) {
        const float scale = 1.0f / std::max(temperature, 0.000001f);
        for (float& v : logits) v *= scale;
    }
    if (logits.empty()) {
        (void)rng.next();
        return 0;
    }
    const float largest = *std::max_element(logits.begin(), logits.end());
    float sum = 0;
    for (float& v : logits) {
        v = std::exp(v - largest);
        sum += v;
    }
    for (float& v : logits) v /= sum;
    if (minP > 0) {
        const float floor = minP * *std::max_element(logits.begin(), logits.end());
        float kept = 0;
        for (float& v : logits) {
            if (v < floor) v = 0;
            kept += v;
        }
        if (kept > 0)
            for (float& v : logits) v /= kept;
    }
    if (topP < 1.0f) {
        float running = 0;
        bool reached = false;
        for (std::size_t id : orderByValue(logits)) {
            if (reached) {
                logits[id] = 0;
                continue;
            }
            running += logits[id];
            reached = running >= topP;
        }
        if (running > 0)
            for (float& v : logits) v /= running;
    }
    return draw(logits, rng.nextFloat());
}

int64_t sampleNano(std::span<float> logits, std::span<const int64_t> previous, int64_t topK, SplitMix64& rng,
                   float temperature, float topP, float repetitionPenalty) {
    if (temperature > 0 && temperature != 1.0f) {
        const float scale = 1.0f / temperature;
        for (float& v : logits) v *= scale;
    }
    if (topK > 0 && static_cast<std::size_t>(topK) < logits.size()) {
        std::vector<float> sorted(logits.begin(), logits.end());
        std::nth_element(sorted.begin(), sorted.begin() + (topK - 1), sorted.end(), std::greater<float>());
        const float kth = sorted[static_cast<std::size_t>(topK - 1)];
        for (float& v : logits)
            if (v < kth) v = kNegativeInfinity;
    }
    auto weightsOf = [&](bool normalise) {
        std::vector<float> w(logits.size(), 0.0f);
        if (logits.empty()) return w;
        const float largest = *std::max_element(logits.begin(), logits.end());
        float sum = 0;
        for (std::size_t k = 0; k < logits.size(); ++k) {
            if (std::isfinite(logits[k]) || (logits[k] == std::numeric_limits<float>::infinity())) {
                const float e = std::exp(logits[k] - largest);
                if (std::isfinite(e)) w[k] = e;
            }
            sum += w[k];
        }
        if (normalise && sum > 0)
            for (float& v : w) v /= sum;
        return w;
    };
    if (topP < 1.0f) {
        const auto probabilities = weightsOf(true);
        float running = 0;
        bool reached = false;
        for (std::size_t id : orderByValue(probabilities)) {
            if (reached) {
                logits[id] = kNegativeInfinity;
                continue;
            }
            running += probabilities[id];
            reached = running >= topP;
        }
    }
    if (repetitionPenalty != 1.0f) penalise(logits, previous, repetitionPenalty, true);
    const auto weights = weightsOf(false);
    float total = 0;
    for (float w : weights) total += w;
    return draw(weights, rng.nextFloat() * total);
}

} // namespace brannowick::ChatterboxSampling
