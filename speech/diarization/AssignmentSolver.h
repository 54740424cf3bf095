#pragma once
// Optimal one-to-one assignment (Hungarian method, shortest augmenting paths
// with row and column potentials) on integer costs, and a wrapper that
// maximises the sum of floating-point similarities of a rectangular matrix.
// Ties go to the lower column. O(n^3) time.
//
//   auto columns = AssignmentSolver::maximizeSimilarity({{0.2, 0.9}});  // {1}
//
// Thread-safety: pure functions.

#include <cstdint>
#include <vector>

namespace brannowick::AssignmentSolver {

// costs: n x n, row-major. Returns the column of each row (-1 for none).
// Costs must stay far below 2^61 in magnitude.
std::vector<int> minimizeCost(const std::vector<int64_t>& costs, int n);

// Rows of equal length; NaN and infinities count as one below the worst
// finite value. Rows beyond the column count, or matched to padding, get -1.
std::vector<int> maximizeSimilarity(const std::vector<std::vector<double>>& similarity);

} // namespace brannowick::AssignmentSolver
