#pragma once
// Small vector routines shared by the online and offline diarizers: embedding
// validity, unit-length normalisation, a stable log-sum-exp, the runs of
// frames without votes and the best cosine match among centroids.
//
// Thread-safety: pure functions.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace brannowick {

// True when non-empty, every value finite and the L2 norm above 0.1.
bool isValidEmbedding(std::span<const float> embedding);

// x / max(|x|, 1e-12); empty stays empty, all zeros stay zeros.
std::vector<float> l2Normalize(std::span<const float> values);

// Sum of squares in 32-bit floats (the "usable embedding" measure).
float sumOfSquares(std::span<const float> values);

// log(sum(exp(x))) computed around the maximum; -infinity for no values.
float logSumExp(std::span<const float> values);

struct FrameRange {
    int64_t start = 0;
    int64_t end = 0;  // exclusive
    bool operator==(const FrameRange&) const = default;
};

// Runs of frames with exactly one speaker and no votes, at least
// minDurationSeconds long. Empty when frameDurationSeconds is not positive.
std::vector<FrameRange> findZeroVoteRuns(std::span<const int> speakerCounts,
                                         const std::vector<std::vector<double>>& votes, double frameDurationSeconds,
                                         double minDurationSeconds);

// The first centroid of highest cosine similarity, with every similarity;
// none for an empty or non-finite embedding, no centroids, a length mismatch
// or a non-finite similarity.
std::optional<std::pair<int, std::vector<double>>> bestCosineMatch(std::span<const double> embedding,
                                                                   const std::vector<std::vector<double>>& centroids);

} // namespace brannowick
