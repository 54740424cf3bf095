#include "speech/diarization/offline/KMeansClustering.h"

#include "speech/diarization/offline/Signposter.h"
#include "speech/foundation/AppLogger.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brannowick {

namespace {
const AppLogger& constraintsLogger() {
    static const AppLogger logger("com.brannowick.diarization", "SpeakerCountConstraints");
    return logger;
}
const AppLogger& kmeansLogger() {
    static const AppLogger logger("com.brannowick.diarization", "KMeansClustering");
    return logger;
}

std::vector<double> unitVector(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x * x;
    const double norm = std::sqrt(sum);
    if (!(norm > 1e-10)) return v;
    std::vector<double> out(v.size());
    const double scale = 1.0 / norm;
    for (std::size_t i = 0; i < v.size(); ++i) out[i] = v[i] * scale;
    return out;
}

double squaredDistance(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return std::numeric_limits<double>::max();
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double d = a[i] - b[i];
        sum += d * d;
    }
    return sum;
}
} // namespace

SpeakerCountConstraints SpeakerCountConstraints::resolve(int64_t m, std::optional<int64_t> numSpeakers,
                                                         std::optional<int64_t> minSpeakers,
                                                         std::optional<int64_t> maxSpeakers) {
    int64_t upper = numSpeakers ? *numSpeakers : maxSpeakers ? *maxSpeakers : m;
    upper = std::min(upper, m);
    if (upper < 2) upper = 1;
    int64_t lower = numSpeakers ? *numSpeakers : minSpeakers ? *minSpeakers : 1;
    lower = std::min(lower, m);
    if (lower < 2) lower = 1;
    if (lower > upper) {
        constraintsLogger().warning("minSpeakers (" + std::to_string(lower) + ") > maxSpeakers (" +
                                    std::to_string(upper) + "); clamping minSpeakers to " + std::to_string(upper));
        lower = upper;
    }
    SpeakerCountConstraints result;
    result.minSpeakers = lower;
    result.maxSpeakers = upper;
    result.numSpeakers = lower == upper ? std::optional<int64_t>(lower) : numSpeakers;
    constraintsLogger().debug("Resolved constraints: numSpeakers=" +
                              (result.numSpeakers ? std::to_string(*result.numSpeakers) : std::string("nil")) +
                              ", min=" + std::to_string(lower) + ", max=" + std::to_string(upper));
    return result;
}

namespace KMeansClustering {

uint64_t Generator::bounded(uint64_t bound) {
    unsigned __int128 product = static_cast<unsigned __int128>(next()) * bound;
    auto low = static_cast<uint64_t>(product);
    if (low < bound) {
        const uint64_t threshold = (0 - bound) % bound;  // (2^64 - bound) mod bound
        while (low < threshold) {
            product = static_cast<unsigned __int128>(next()) * bound;
            low = static_cast<uint64_t>(product);
        }
    }
    return static_cast<uint64_t>(product >> 64);
}

Result cluster(const std::vector<std::vector<double>>& embeddings, int64_t k, int64_t maxIterations,
               std::optional<uint64_t> seed) {
    SignpostInterval interval(Signposter::diarization(), "KMeans Clustering");
    const auto n = static_cast<int64_t>(embeddings.size());
    if (n == 0) return {};
    if (embeddings[0].empty() || std::min(n, k) <= 0) return {std::vector<int64_t>(static_cast<std::size_t>(n), 0), {}};
    if (k >= n) {
        Result all;
        for (int64_t i = 0; i < n; ++i) all.labels.push_back(i);
        all.centroids = embeddings;
        return all;
    }
    Generator generator(seed.value_or(0));
    std::vector<std::vector<double>> unit;
    unit.reserve(embeddings.size());
    for (const auto& e : embeddings) unit.push_back(unitVector(e));

    std::vector<std::size_t> order(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    for (int64_t i = 0; i + 1 < n; ++i) {
        const auto r = static_cast<int64_t>(generator.bounded(static_cast<uint64_t>(n - i)));
        std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(i + r)]);
    }
    std::vector<std::vector<double>> centroids;
    for (int64_t c = 0; c < k; ++c) centroids.push_back(unit[order[static_cast<std::size_t>(c)]]);

    std::vector<int64_t> previous(static_cast<std::size_t>(n), 0);
    if (maxIterations <= 0) return {previous, centroids};

    std::vector<int64_t> labels(static_cast<std::size_t>(n), 0);
    for (int64_t iteration = 1;; ++iteration) {
        for (std::size_t i = 0; i < unit.size(); ++i) {
            double best = std::numeric_limits<double>::max();
            int64_t label = 0;
            for (std::size_t c = 0; c < centroids.size(); ++c) {
                const double distance = squaredDistance(unit[i], centroids[c]);
                if (distance < best) {
                    best = distance;
                    label = static_cast<int64_t>(c);
                }
            }
            labels[i] = label;
        }
        if (labels == previous) return {labels, centroids};

        const std::size_t dimension = unit[0].size();
        std::vector<std::vector<double>> sums(static_cast<std::size_t>(k), std::vector<double>(dimension, 0.0));
        std::vector<int64_t> counts(static_cast<std::size_t>(k), 0);
        for (std::size_t i = 0; i < unit.size(); ++i) {
            auto& sum = sums[static_cast<std::size_t>(labels[i])];
            for (std::size_t j = 0; j < dimension && j < unit[i].size(); ++j) sum[j] += unit[i][j];
            ++counts[static_cast<std::size_t>(labels[i])];
        }
        for (std::size_t c = 0; c < sums.size(); ++c) {
            if (counts[c] == 0) {
                centroids[c] = unit[static_cast<std::size_t>(generator.bounded(static_cast<uint64_t>(n)))];
                continue;
            }
            const double scale = 1.0 / static_cast<double>(counts[c]);
            for (double& x : sums[c]) x *= scale;
            centroids[c] = std::move(sums[c]);
        }
        if (iteration > 81) kmeansLogger().warning("K-Means slow convergence at iteration " + std::to_string(iteration));
        if (iteration == maxIterations) return {labels, centroids};
        previous = labels;
    }
}

} // namespace KMeansClustering
} // namespace brannowick
