#include "speech/diarization/offline/OfflineDiarizerTypes.h"

#include <set>

namespace brannowick {

std::optional<std::size_t> argmaxIndex(const std::vector<double>& row) {
    if (row.empty()) return std::nullopt;
    std::size_t best = 0;
    for (std::size_t i = 1; i < row.size(); ++i)
        if (row[i] > row[best]) best = i;
    return best;
}

int64_t VBxOutput::assignedClusterCount() const {
    std::set<std::size_t> used;
    for (const auto& row : gamma)
        if (auto index = argmaxIndex(row)) used.insert(*index);
    if (used.empty()) return effectiveClusterCount();
    return static_cast<int64_t>(used.size());
}

int64_t VBxOutput::effectiveClusterCount() const {
    if (pi.empty()) return numClusters;
    int64_t count = 0;
    for (double p : pi)
        if (p > activeClusterEpsilon) ++count;
    return count;
}

} // namespace brannowick
