#pragma once
// Agglomerative clustering of a recording's speaker embeddings: unit-length
// rows merged by centroid linkage over Euclidean distance, the tree cut at a
// distance threshold, labels numbered by first appearance. Also the
// chunk-wise constrained assignment that gives the embeddings of one window
// distinct speakers.
//
//   AHCClustering ahc;
//   auto labels = ahc.cluster(embeddings, 0.6);              // [0, 1, 0, ...]
//   auto assigned = constrainedAssignment(similarity, chunkIndices);
//
// Thread-safety: thread-compatible value; calls share nothing.

#include "speech/diarization/offline/Signposter.h"
#include "speech/foundation/AppLogger.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace brannowick {

class AHCClustering {
public:
    AHCClustering(AppLogger logger = AppLogger("com.brannowick.diarization", "OfflineAHC"),
                  std::shared_ptr<Signposter> signposter = Signposter::diarization())
        : logger_(std::move(logger)), signposter_(std::move(signposter)) {}

    // One label per embedding (all of the first one's length). A threshold
    // that is NaN becomes 0, one outside [0, 2] is clamped (each with a
    // warning). A failing linkage gives every embedding a cluster of its own.
    std::vector<int64_t> cluster(const std::vector<std::vector<double>>& embeddings, double threshold) const;

private:
    AppLogger logger_;
    std::shared_ptr<Signposter> signposter_;
};

// similarity: one row per embedding, one value per cluster; chunkIndices: one
// per row. Within each chunk the rows get distinct clusters maximising the
// total similarity; a row left without one gets -2.
std::vector<int64_t> constrainedAssignment(const std::vector<std::vector<double>>& similarity,
                                           const std::vector<int64_t>& chunkIndices);

} // namespace brannowick
