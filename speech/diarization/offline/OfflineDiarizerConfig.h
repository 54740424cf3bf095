#pragma once
// Settings of the offline diarization pipeline in eight groups, with their
// defaults and one validation that names the first bad field.
//
//   auto config = OfflineDiarizerConfig::defaultConfig().withSpeakerCount(2);
//   config.validate();  // throws OfflineDiarizationError
//
// Times are seconds, rates Hz. Plain value; thread-compatible. The default
// values are immutable and safe to share.

#include "speech/diarization/offline/OfflineDiarizationError.h"

#include <cstdint>
#include <optional>
#include <string>

namespace brannowick {

struct OfflineDiarizerConfig {
    struct Segmentation {
        double windowDurationSeconds = 10.0;  // > 0
        int64_t sampleRate = 16000;           // >= 1
        double minDurationOn = 0.0;           // >= 0
        double minDurationOff = 0.0;          // >= 0
        double stepRatio = 0.2;               // (0, 1]
        float speechOnsetThreshold = 0.5f;    // [0, 1]
        float speechOffsetThreshold = 0.5f;   // [0, speechOnsetThreshold]

        // windowDurationSeconds x sampleRate, truncated (160000 by default).
        int64_t windowSamples() const;
        // max(1, stepRatio x windowSamples truncated) (32000 by default).
        int64_t stepSamples() const;
        static const Segmentation& defaultValue();
    };

    struct EmbeddingSkipStrategy {
        enum class Kind { maskSimilarity, none };
        Kind kind = Kind::none;
        float threshold = 0;  // maskSimilarity only
        static EmbeddingSkipStrategy maskSimilarity(float threshold) { return {Kind::maskSimilarity, threshold}; }
        static EmbeddingSkipStrategy none() { return {}; }
        bool operator==(const EmbeddingSkipStrategy&) const = default;
    };

    struct Embedding {
        int64_t batchSize = 32;  // 1...32 (the PLDA batch limit)
        bool excludeOverlap = true;
        double minSegmentDurationSeconds = 1.0;  // >= 0
        EmbeddingSkipStrategy skipStrategy;
        static const Embedding& defaultValue();
    };

    struct Clustering {
        double threshold = 0.6;     // (0, 2]: distance between unit vectors
        double warmStartFa = 0.07;  // > 0
        double warmStartFb = 0.8;   // > 0
        std::optional<int64_t> minSpeakers;
        std::optional<int64_t> maxSpeakers;
        std::optional<int64_t> numSpeakers;
        bool constrainedAssignment = true;
        static const Clustering& defaultValue();
    };

    struct VBx {
        int64_t maxIterations = 20;         // >= 1
        double convergenceTolerance = 1e-4;  // > 0
        static const VBx& defaultValue();
    };

    struct PostProcessing {
        double minGapDurationSeconds = 0.1;  // >= 0
        bool exclusiveSegments = true;
        static const PostProcessing& defaultValue();
    };

    struct ZeroVoteReembed {
        bool enabled = false;
        double minDurationSeconds = 0.4;  // >= 0
        static const ZeroVoteReembed& defaultValue();
    };

    struct Export {
        std::optional<std::string> embeddingsPath;  // file path of the chunk-embedding JSON
        static const Export& defaultValue();
    };

    Segmentation segmentation;
    Embedding embedding;
    Clustering clustering;
    VBx vbx;
    PostProcessing postProcessing;
    ZeroVoteReembed zeroVoteReembed;
    Export exportSettings;  // "export" is a keyword
    bool exposeChunkEmbeddings = false;

    static const OfflineDiarizerConfig& defaultConfig();

    // The flat form: speaker bounds absent, constrained assignment on,
    // zero-vote re-embedding off (0.4 s), no chunk embeddings exposed.
    static OfflineDiarizerConfig fromFlat(double clusteringThreshold, double warmStartFa, double warmStartFb,
                                          double windowDurationSeconds, int64_t sampleRate, double stepRatio,
                                          float speechOnsetThreshold, float speechOffsetThreshold, double minDurationOn,
                                          double minDurationOff, int64_t embeddingBatchSize, bool embeddingExcludeOverlap,
                                          double minSegmentDuration, EmbeddingSkipStrategy embeddingSkipStrategy,
                                          int64_t maxVBxIterations, double convergenceTolerance, double minGapDuration,
                                          bool exclusiveSegments, std::optional<std::string> embeddingsPath);

    // Throws OfflineDiarizationError (invalidConfiguration / invalidBatchSize)
    // for the first out-of-range field; NaN is always out of range.
    void validate() const;

    // A copy with the given bounds and no exact count.
    OfflineDiarizerConfig withSpeakerBounds(std::optional<int64_t> minSpeakers, std::optional<int64_t> maxSpeakers) const;
    // A copy with the exact count and no bounds.
    OfflineDiarizerConfig withSpeakerCount(int64_t numSpeakers) const;

    // Flat accessors of the commonly tuned fields.
    double& clusteringThreshold() { return clustering.threshold; }
    double& warmStartFa() { return clustering.warmStartFa; }
    double& warmStartFb() { return clustering.warmStartFb; }
    int64_t& sampleRate() { return segmentation.sampleRate; }
    double& stepRatio() { return segmentation.stepRatio; }
    double& minDurationOn() { return segmentation.minDurationOn; }
    double& minDurationOff() { return segmentation.minDurationOff; }
    float& speechOnsetThreshold() { return segmentation.speechOnsetThreshold; }
    float& speechOffsetThreshold() { return segmentation.speechOffsetThreshold; }
    int64_t& embeddingBatchSize() { return embedding.batchSize; }
    bool& embeddingExcludeOverlap() { return embedding.excludeOverlap; }
    double& minSegmentDuration() { return embedding.minSegmentDurationSeconds; }
    EmbeddingSkipStrategy& embeddingSkipStrategy() { return embedding.skipStrategy; }
    int64_t& maxVBxIterations() { return vbx.maxIterations; }
    double& convergenceTolerance() { return vbx.convergenceTolerance; }
    double& minGapDuration() { return postProcessing.minGapDurationSeconds; }
    bool& exclusiveSegments() { return postProcessing.exclusiveSegments; }
    std::optional<std::string>& embeddingsPath() { return exportSettings.embeddingsPath; }
};

} // namespace brannowick
