#include "speech/diarization/offline/EmbeddingMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brannowick {

float sumOfSquares(std::span<const float> values) {
    float sum = 0;
    for (float v : values) sum += v * v;
    return sum;
}

bool isValidEmbedding(std::span<const float> embedding) {
    if (embedding.empty()) return false;
    for (float v : embedding)
        if (!std::isfinite(v)) return false;
    return std::sqrt(sumOfSquares(embedding)) > 0.1f;
}

std::vector<float> l2Normalize(std::span<const float> values) {
    std::vector<float> out(values.begin(), values.end());
    if (out.empty()) return out;
    float norm = std::sqrt(sumOfSquares(values));
    if (!(norm > 1e-12f)) norm = 1e-12f;
    const float scale = 1.0f / norm;
    for (float& v : out) v *= scale;
    return out;
}

float logSumExp(std::span<const float> values) {
    if (values.empty()) return -std::numeric_limits<float>::infinity();
    const float m = *std::max_element(values.begin(), values.end());
    if (std::isinf(m)) return m;
    float sum = 0;
    for (float v : values) sum += std::exp(v - m);
    return m + std::log(sum);
}

std::vector<FrameRange> findZeroVoteRuns(std::span<const int> speakerCounts,
                                         const std::vector<std::vector<double>>& votes, double frameDurationSeconds,
                                         double minDurationSeconds) {
    std::vector<FrameRange> runs;
    if (!(frameDurationSeconds > 0)) return runs;
    const int64_t n = static_cast<int64_t>(std::min(speakerCounts.size(), votes.size()));
    int64_t open = -1;  // first frame of the run being walked, -1 outside one
    auto close = [&](int64_t end) {
        if (static_cast<double>(end - open) * frameDurationSeconds >= minDurationSeconds) runs.push_back({open, end});
        open = -1;
    };
    for (int64_t f = 0; f < n; ++f) {
        const auto& row = votes[static_cast<std::size_t>(f)];
        const bool member = speakerCounts[static_cast<std::size_t>(f)] == 1 &&
                            std::all_of(row.begin(), row.end(), [](double v) { return v == 0.0; });
        if (member && open < 0) open = f;
        if (!member && open >= 0) close(f);
    }
    if (open >= 0) close(n);
    return runs;
}

std::optional<std::pair<int, std::vector<double>>> bestCosineMatch(std::span<const double> embedding,
                                                                   const std::vector<std::vector<double>>& centroids) {
    if (embedding.empty() || centroids.empty()) return std::nullopt;
    for (double v : embedding)
        if (!std::isfinite(v)) return std::nullopt;
    double embeddingSquares = 0;
    for (double v : embedding) embeddingSquares += v * v;
    std::vector<double> similarities;
    similarities.reserve(centroids.size());
    int best = 0;
    for (std::size_t c = 0; c < centroids.size(); ++c) {
        const auto& centroid = centroids[c];
        if (centroid.size() != embedding.size()) return std::nullopt;
        double dot = 0, squares = 0;
        for (std::size_t i = 0; i < centroid.size(); ++i) {
            dot += embedding[i] * centroid[i];
            squares += centroid[i] * centroid[i];
        }
        const double similarity = dot / std::sqrt(embeddingSquares * squares);
        if (!std::isfinite(similarity)) return std::nullopt;
        similarities.push_back(similarity);
        if (similarity > similarities[static_cast<std::size_t>(best)]) best = static_cast<int>(c);
    }
    return std::make_pair(best, std::move(similarities));
}

} // namespace brannowick
