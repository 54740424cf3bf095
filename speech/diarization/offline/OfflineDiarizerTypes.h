#pragma once
// The records passed between the offline pipeline's stages: one analysis
// window's segmentation, the whole recording's segmentation, one timed
// speaker embedding, the VBx clustering result and the prepared run.
// Times are seconds from the start of the recording.
//
// Thread-safety: value types; safe to copy between threads. The prepared
// run's sample source is shared read-only.

#include "speech/foundation/AudioSampleSource.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace brannowick {

struct SegmentationChunk {
    int64_t chunkIndex = 0;
    double chunkOffsetSeconds = 0;
    double frameDuration = 0;                      // seconds per model frame
    std::vector<std::vector<float>> logProbs;       // [frame][powerset class], natural log
    std::vector<std::vector<float>> speakerWeights;  // [frame][local speaker], 0 or 1
};

struct SegmentationOutput {
    std::vector<std::vector<std::vector<float>>> logProbs;       // [chunk][frame][class]
    std::vector<std::vector<std::vector<float>>> speakerWeights;  // [chunk][frame][local speaker]
    int64_t numChunks = 0;
    int64_t numFrames = 0;    // per window
    int64_t numSpeakers = 0;  // local speakers per window
    std::vector<double> chunkOffsets;
    double frameDuration = 0;
};

struct TimedEmbedding {
    int64_t chunkIndex = 0;
    int64_t speakerIndex = 0;
    int64_t startFrame = 0;
    int64_t endFrame = 0;  // inclusive
    std::vector<float> frameWeights;
    double startTime = 0;
    double endTime = 0;
    std::vector<float> embedding256;
    std::vector<double> rho128;
};

struct VBxOutput {
    static constexpr double activeClusterEpsilon = 1e-7;

    std::vector<std::vector<double>> gamma;  // [row][cluster] responsibilities
    std::vector<double> pi;
    std::vector<std::vector<int64_t>> hardClusters;
    std::vector<std::vector<double>> centroids;
    int64_t numClusters = 0;
    std::vector<double> elbos;
    bool wasAdjusted = false;
    std::optional<int64_t> originalClusterCount;

    // Distinct argmax columns over the non-empty rows of gamma (first maximum
    // on ties, NaN never wins); effectiveClusterCount when no row gives one.
    int64_t assignedClusterCount() const;
    // Entries of pi above activeClusterEpsilon; numClusters when pi is empty.
    int64_t effectiveClusterCount() const;
    int64_t activeClusterCount() const { return effectiveClusterCount(); }
};

struct PreparedDiarization {
    std::shared_ptr<const AudioSampleSource> audioSource;
    SegmentationOutput segmentation;
    std::vector<TimedEmbedding> timedEmbeddings;
    double audioLoadingSeconds = 0;
    double segmentationSeconds = 0;
    double embeddingExtractionSeconds = 0;
    double prepareWallSeconds = 0;

    int64_t segmentationChunkCount() const { return segmentation.numChunks; }
    int64_t embeddingCount() const { return static_cast<int64_t>(timedEmbeddings.size()); }
    int64_t timedEmbeddingCount() const { return embeddingCount(); }
};

// Index of the first largest value (NaN never becomes the maximum; a row
// whose first value is NaN gives 0); none for an empty row.
std::optional<std::size_t> argmaxIndex(const std::vector<double>& row);

} // namespace brannowick
