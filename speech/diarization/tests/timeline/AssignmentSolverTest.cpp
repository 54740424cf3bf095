#include "speech/diarization/AssignmentSolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

using namespace brannowick;

TEST(AssignmentSolver, DocumentedExamples) {
    EXPECT_EQ(AssignmentSolver::minimizeCost({4, 1, 3, 2, 0, 5, 3, 2, 2}, 3), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(AssignmentSolver::minimizeCost({7}, 1), (std::vector<int>{0}));
    EXPECT_TRUE(AssignmentSolver::minimizeCost({}, 0).empty());

    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(AssignmentSolver::maximizeSimilarity({{0.2, 0.9}}), (std::vector<int>{1}));
    EXPECT_EQ(AssignmentSolver::maximizeSimilarity({{0.9}, {0.8}}), (std::vector<int>{0, -1}));
    EXPECT_EQ(AssignmentSolver::maximizeSimilarity({{nan, 0.5}, {0.4, 0.1}}), (std::vector<int>{1, 0}));
    EXPECT_EQ(AssignmentSolver::maximizeSimilarity({{nan, inf}, {-inf, nan}}), (std::vector<int>{0, 1}));
    EXPECT_EQ(AssignmentSolver::maximizeSimilarity({{0.5, 0.5}}), (std::vector<int>{0}));
    EXPECT_TRUE(AssignmentSolver::maximizeSimilarity({}).empty());
    EXPECT_EQ(AssignmentSolver::maximizeSimilarity({{}, {}}), (std::vector<int>{-1, -1}));
}

TEST(AssignmentSolver, MatchesBruteForceOnRandomMatrices) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int64_t> value(-50, 50);
    for (int n = 1; n <= 7; ++n) {
        for (int trial = 0; trial < 30; ++trial) {
            std::vector<int64_t> costs(static_cast<std::size_t>(n * n));
            for (auto& c : costs) c = value(random);
            const auto assignment = AssignmentSolver::minimizeCost(costs, n);
            std::vector<int> columns = assignment;
            std::sort(columns.begin(), columns.end());
            std::vector<int> expectedColumns(static_cast<std::size_t>(n));
            std::iota(expectedColumns.begin(), expectedColumns.end(), 0);
            ASSERT_EQ(columns, expectedColumns) << "not a permutation, n=" << n;
            int64_t total = 0;
            for (int i = 0; i < n; ++i) total += costs[static_cast<std::size_t>(i * n + assignment[i])];

            std::vector<int> permutation(expectedColumns);
            int64_t best = std::numeric_limits<int64_t>::max();
            do {
                int64_t sum = 0;
                for (int i = 0; i < n; ++i) sum += costs[static_cast<std::size_t>(i * n + permutation[i])];
                best = std::min(best, sum);
            } while (std::next_permutation(permutation.begin(), permutation.end()));
            ASSERT_EQ(total, best) << "n=" << n << " trial=" << trial;
        }
    }
}
