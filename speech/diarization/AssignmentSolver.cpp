#include "speech/diarization/AssignmentSolver.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brannowick::AssignmentSolver {

std::vector<int> minimizeCost(const std::vector<int64_t>& costs, int n) {
    if (n <= 0) return {};
    constexpr int64_t kInfinity = (int64_t(1) << 61) - 1;
    const std::size_t size = static_cast<std::size_t>(n) + 1;
    std::vector<int64_t> u(size, 0), v(size, 0), minv(size);
    std::vector<int> p(size, 0), way(size, 0);
    std::vector<char> used(size);
    auto cost = [&](int i, int j) { return costs[static_cast<std::size_t>(i - 1) * n + (j - 1)]; };
    for (int i = 1; i <= n; ++i) {
        p[0] = i;
        int j0 = 0;
        std::fill(minv.begin(), minv.end(), kInfinity);
        std::fill(used.begin(), used.end(), 0);
        do {
            used[j0] = 1;
            const int i0 = p[j0];
            int64_t delta = kInfinity;
            int j1 = 0;
            for (int j = 1; j <= n; ++j) {
                if (used[j]) continue;
                const int64_t cur = cost(i0, j) - u[i0] - v[j];
                if (cur < minv[j]) {
                    minv[j] = cur;
                    way[j] = j0;
                }
                if (minv[j] < delta) {
                    delta = minv[j];
                    j1 = j;
                }
            }
            for (int j = 0; j <= n; ++j) {
                if (used[j]) {
                    u[p[j]] += delta;
                    v[j] -= delta;
                } else {
                    minv[j] -= delta;
                }
            }
            j0 = j1;
        } while (p[j0] != 0);
        do {
            const int j1 = way[j0];
            p[j0] = p[j1];
            j0 = j1;
        } while (j0 != 0);
    }
    std::vector<int> result(static_cast<std::size_t>(n), -1);
    for (int j = 1; j <= n; ++j)
        if (p[j] != 0) result[static_cast<std::size_t>(p[j] - 1)] = j - 1;
    return result;
}

std::vector<int> maximizeSimilarity(const std::vector<std::vector<double>>& similarity) {
    const int rows = static_cast<int>(similarity.size());
    if (rows == 0) return {};
    const int columns = static_cast<int>(similarity.front().size());
    if (columns == 0) return std::vector<int>(static_cast<std::size_t>(rows), -1);
    double maxFinite = 0, minFinite = 0;
    bool anyFinite = false;
    for (const auto& row : similarity)
        for (double value : row) {
            if (!std::isfinite(value)) continue;
            maxFinite = anyFinite ? std::max(maxFinite, value) : value;
            minFinite = anyFinite ? std::min(minFinite, value) : value;
            anyFinite = true;
        }
    if (!anyFinite) maxFinite = 0;
    const double fill = anyFinite ? minFinite - 1 : -1;
    const int n = std::max(rows, columns);
    std::vector<int64_t> costs(static_cast<std::size_t>(n) * n, 0);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) {
            const auto& row = similarity[static_cast<std::size_t>(i)];
            const double raw = j < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(j)] : fill;
            const double value = std::isfinite(raw) ? raw : fill;
            costs[static_cast<std::size_t>(i) * n + j] = static_cast<int64_t>(std::llround((maxFinite - value) * 1e6));
        }
    const auto assignment = minimizeCost(costs, n);
    std::vector<int> result(static_cast<std::size_t>(rows), -1);
    for (int i = 0; i < rows; ++i) {
        const int column = assignment[static_cast<std::size_t>(i)];
        result[static_cast<std::size_t>(i)] = column < columns ? column : -1;
    }
    return result;
}

} // namespace brannowick::AssignmentSolver
