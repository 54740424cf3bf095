// Where chunks of a long recording begin, and where its speech ends.
#include "speech/asr/ChunkProcessor.h"

#include "speech/asr/internal/ChunkArithmetic.h"

#include <algorithm>
#include <cmath>

namespace brannowick {

using chunk_detail::kFrameSamples;

namespace {

constexpr float kLargestFloat = 3.4028235e38f;
constexpr int64_t kEndGuard = 7680;          // a start lies at least 6 frames before the previous chunk's end
constexpr int64_t kWideFrames = 50;          // +-4 s
constexpr int64_t kNarrowFrames = 6;         // +-0.48 s
constexpr float kDeepEnough = 0.05f;         // of the median energy, wide search
constexpr float kQuietEnough = 0.35f;        // of the median energy, narrow search
constexpr float kLoudAtBothEnds = 0.8f;
constexpr int64_t kSpeechWindow = 320;       // 20 ms
constexpr int64_t kSpeechLookahead = 3200;   // 200 ms
constexpr float kSpeechRms = 0.003f;
constexpr float kTrailingSilenceRms = 0.0005f;

// Sum of squares accumulated in float: the planners' choices depend on it.
float sumOfSquares(const std::vector<float>& samples) {
    float sum = 0;
    for (float s : samples) sum += s * s;
    return sum;
}

struct Search {
    std::vector<float> energies;
    int64_t best = 0;
};

} // namespace

std::vector<ChunkProcessor::ChunkStartDecision> ChunkProcessor::gridStarts(int64_t stride) const {
    std::vector<ChunkStartDecision> out{{0, false}};
    if (stride <= 0) return out;
    for (int64_t s = stride; s < totalSamples; s += stride) out.push_back({s, false});
    return out;
}

float ChunkProcessor::meanSquareEnergy(int64_t center, int64_t halfWidth) const {
    const int64_t from = std::max<int64_t>(0, center - halfWidth);
    const int64_t to = std::min(totalSamples, center + halfWidth);
    if (to <= from) return 0;
    return sumOfSquares(read(from, to - from)) / static_cast<float>(to - from);
}

bool ChunkProcessor::speechFollows(int64_t sample) const {
    for (int64_t offset = 0; offset < kSpeechLookahead; offset += kSpeechWindow) {
        const int64_t at = sample + offset;
        if (at >= totalSamples) return true;
        const int64_t n = std::min(kSpeechWindow, totalSamples - at);
        const float rms = std::sqrt(sumOfSquares(read(at, n)) / static_cast<float>(n));
        if (rms >= kSpeechRms) return true;
    }
    return false;
}

int64_t ChunkProcessor::speechEndSample() const {
    if (totalSamples < 1) return totalSamples;
    int64_t end = totalSamples;
    while (true) {
        const int64_t start = end < kFrameSamples ? 0 : end - kFrameSamples;
        const int64_t n = end - start;
        const float rms = n > 0 ? std::sqrt(sumOfSquares(read(start, n)) / static_cast<float>(n)) : 0.0f;
        if (rms >= kTrailingSilenceRms) return end;
        if (end <= kFrameSamples) return totalSamples;
        end = start;
    }
}

std::vector<ChunkProcessor::ChunkStartDecision> ChunkProcessor::quietPointStarts(int64_t chunkSamples, int64_t stride,
                                                                                 bool wantsWarmup) const {
    std::vector<ChunkStartDecision> out{{0, false}};
    if (totalSamples < 1 || stride <= 0) return out;
    const int64_t lastFrame = (totalSamples - 1) / kFrameSamples;
    int64_t prev = 0;

    // Candidates P = q x 1280 for q in [from, to] with prev < P <= latest;
    // the best is the first of strictly lowest energy.
    auto search = [&](int64_t from, int64_t to, int64_t latest, int64_t fallback) {
        Search s{{}, fallback};
        float bestEnergy = kLargestFloat;
        for (int64_t q = from; q <= to; ++q) {
            const int64_t p = q * kFrameSamples;
            if (p <= prev || p > latest) continue;
            const float e = meanSquareEnergy(p, kFrameSamples);
            s.energies.push_back(e);
            if (e < bestEnergy) {
                bestEnergy = e;
                s.best = p;
            }
        }
        return std::pair{s, bestEnergy};
    };
    auto median = [](std::vector<float> e) {
        std::sort(e.begin(), e.end());
        return e[e.size() / 2];
    };
    auto within = [](float energy, float med, float share) { return med <= 0 ? energy <= 0 : energy <= share * med; };

    for (int64_t nominal = stride; nominal < totalSamples; nominal += stride) {
        const int64_t latest = prev + chunkSamples - kEndGuard;
        const int64_t earliest = prev + kFrameSamples;
        const int64_t v = nominal / kFrameSamples;
        const int64_t fallback = std::min(latest, std::max(v * kFrameSamples, earliest));
        int64_t chosen = fallback;
        bool warm = false;
        bool decided = false;

        auto [wide, wideBest] = search(std::max<int64_t>(1, v - kWideFrames), std::min(v + kWideFrames, lastFrame), latest, fallback);
        if (!wide.energies.empty()) {
            const float med = median(wide.energies);
            if (within(wideBest, med, kDeepEnough)) {
                chosen = wide.best;
                if (wantsWarmup) warm = speechFollows(chosen);
                if (med > 0 && warm && chosen < fallback) {
                    // A quiet point well before the grid whose chunk would end
                    // in speech, while the grid point is in speech too: the
                    // grid point serves as well without a warm-up.
                    const int64_t endProbe = chosen + chunkSamples - kEndGuard;
                    if (endProbe < totalSamples) {
                        const float ef = meanSquareEnergy(fallback, kFrameSamples);
                        const float ee = meanSquareEnergy(endProbe, kFrameSamples);
                        if (ef > kLoudAtBothEnds * med && ee > kLoudAtBothEnds * med) {
                            chosen = fallback;
                            warm = false;
                        }
                    }
                }
                decided = true;
            }
        }
        if (!decided) {
            auto [narrow, narrowBest] =
                search(std::max<int64_t>(1, v - kNarrowFrames), std::min(v + kNarrowFrames, lastFrame), latest, fallback);
            chosen = fallback;
            if (!narrow.energies.empty() && within(narrowBest, median(narrow.energies), kQuietEnough)) chosen = narrow.best;
            warm = false;
        }
        if (chosen <= prev) chosen = std::min(totalSamples, prev + stride);
        out.push_back({chosen, warm});
        prev = chosen;
    }
    return out;
}

} // namespace brannowick
