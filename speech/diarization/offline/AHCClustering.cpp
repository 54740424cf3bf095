#include "speech/diarization/offline/AHCClustering.h"

#include "speech/diarization/AssignmentSolver.h"
#include "speech/diarization/native/NativeLinkage.h"
#include "speech/foundation/internal/DoubleText.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace brannowick {

std::vector<int64_t> AHCClustering::cluster(const std::vector<std::vector<double>>& embeddings, double threshold) const {
    const std::size_t n = embeddings.size();
    if (n == 0) return {};
    const std::size_t d = embeddings[0].size();
    if (d == 0) return std::vector<int64_t>(n, 0);
    if (n == 1) return {0};
    SignpostInterval interval(signposter_, "Agglomerative Hierarchical Clustering");

    std::vector<double> unit(n * d, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const auto& e = embeddings[i];
        const std::size_t len = std::min(d, e.size());
        double squared = 0;
        for (std::size_t j = 0; j < len; ++j) squared += e[j] * e[j];
        const double scale = squared > 0 ? 1.0 / std::sqrt(squared) : 0.0;
        for (std::size_t j = 0; j < len; ++j) unit[i * d + j] = e[j] * scale;
    }

    std::vector<double> linkage((n - 1) * 4, 0.0);
    const int32_t status = native_linkage_cluster(unit.data(), n, d, linkage.data(), linkage.size());
    if (status != 0) {
        logger_.error("fastcluster failed with status " + std::to_string(status));
        std::vector<int64_t> own(n);
        for (std::size_t i = 0; i < n; ++i) own[i] = static_cast<int64_t>(i);
        return own;
    }

    if (std::isnan(threshold)) {
        logger_.warning("Clustering threshold is NaN; disabling AHC merging");
        threshold = 0;
    } else if (threshold < 0 || threshold > 2) {
        logger_.warning("Clustering threshold " + internal::doubleText(threshold) + " outside [0, 2]; clamping");
        threshold = std::clamp(threshold, 0.0, 2.0);
    }

    const std::size_t nodes = 2 * n - 1;
    std::vector<int64_t> left(nodes, -1), right(nodes, -1);
    std::vector<double> height(nodes, 0.0);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        left[n + i] = static_cast<int64_t>(linkage[4 * i]);
        right[n + i] = static_cast<int64_t>(linkage[4 * i + 1]);
        height[n + i] = linkage[4 * i + 2];
    }

    std::vector<int64_t> labels(n, -1);
    int64_t next = 0;
    std::vector<int64_t> stack{static_cast<int64_t>(nodes - 1)};
    std::vector<int64_t> below;
    while (!stack.empty()) {
        const int64_t node = stack.back();
        stack.pop_back();
        if (node < 0) continue;
        const auto u = static_cast<std::size_t>(node);
        if (u < n) {
            if (labels[u] == -1) labels[u] = next++;
            continue;
        }
        if (height[u] <= threshold) {
            below.assign(1, node);
            while (!below.empty()) {
                const auto v = static_cast<std::size_t>(below.back());
                below.pop_back();
                if (v < n) {
                    labels[v] = next;
                } else {
                    if (left[v] >= 0) below.push_back(left[v]);
                    if (right[v] >= 0) below.push_back(right[v]);
                }
            }
            ++next;
        } else {
            stack.push_back(left[u]);
            stack.push_back(right[u]);
        }
    }
    for (auto& label : labels)
        if (label == -1) label = next++;

    std::map<int64_t, int64_t> firstSeen;
    for (auto& label : labels) {
        auto [it, inserted] = firstSeen.emplace(label, static_cast<int64_t>(firstSeen.size()));
        label = it->second;
    }
    return labels;
}

std::vector<int64_t> constrainedAssignment(const std::vector<std::vector<double>>& similarity,
                                           const std::vector<int64_t>& chunkIndices) {
    std::vector<int64_t> result(similarity.size(), -2);
    std::map<int64_t, std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < similarity.size() && i < chunkIndices.size(); ++i) groups[chunkIndices[i]].push_back(i);
    for (const auto& [chunk, rows] : groups) {
        std::vector<std::vector<double>> scores;
        scores.reserve(rows.size());
        for (std::size_t row : rows) scores.push_back(similarity[row]);
        const auto columns = AssignmentSolver::maximizeSimilarity(scores);
        for (std::size_t k = 0; k < rows.size() && k < columns.size(); ++k)
            result[rows[k]] = columns[k] < 0 ? -2 : columns[k];
    }
    return result;
}

} // namespace brannowick
