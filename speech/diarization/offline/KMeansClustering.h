#pragma once
// The speaker-count bounds of a clustering request, and the seeded k-means
// that brings a clustering within them. K-means works on the embeddings
// scaled to unit length; the same seed and input always give the same result.
//
//   auto bounds = SpeakerCountConstraints::resolve(embeddings.size(), 2, std::nullopt, std::nullopt);
//   auto [labels, centroids] = KMeansClustering::cluster(embeddings, 2, 100, 0);
//
// Thread-safety: pure functions (log lines and signposts aside).

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace brannowick {

struct SpeakerCountConstraints {
    std::optional<int64_t> numSpeakers;  // the exact count when the bounds coincide
    int64_t minSpeakers = 1;
    int64_t maxSpeakers = 1;

    // 1 <= min <= max, both at most embeddingCount (when it is at least 1).
    static SpeakerCountConstraints resolve(int64_t embeddingCount, std::optional<int64_t> numSpeakers,
                                           std::optional<int64_t> minSpeakers, std::optional<int64_t> maxSpeakers);
    bool operator==(const SpeakerCountConstraints&) const = default;
};

namespace KMeansClustering {

struct Result {
    std::vector<int64_t> labels;  // one per embedding, in 0 ... k - 1
    std::vector<std::vector<double>> centroids;
};

// Embeddings: n vectors of the first one's length. Never fails.
Result cluster(const std::vector<std::vector<double>>& embeddings, int64_t k, int64_t maxIterations,
               std::optional<uint64_t> seed);

// The 64-bit linear congruential generator k-means draws from.
class Generator {
public:
    explicit Generator(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return state_;
    }
    // Unbiased draw in [0, bound), bound >= 1 (multiply-and-reject).
    uint64_t bounded(uint64_t bound);

private:
    uint64_t state_;
};

} // namespace KMeansClustering
} // namespace brannowick
