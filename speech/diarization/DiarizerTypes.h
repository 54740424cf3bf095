#pragma once
// Plain values of the segmentation-and-embedding diarizer: its configuration,
// the timed segments and the result of one run with per-stage timings.
// Times are seconds; embeddings are 32-bit floats.
//
// Thread-safety: value types; safe to copy between threads.

#include "speech/diarization/Uuid.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brannowick {

struct DiarizerConfig {
    float clusteringThreshold = 0.7f;       // base cosine distance of speaker matching
    float minSpeechDuration = 1.0f;         // seconds: shortest emitted segment / new speaker
    float minEmbeddingUpdateDuration = 2.0f;  // seconds; stored by the speaker database
    float minSilenceGap = 0.5f;             // seconds; carried for callers
    int64_t numClusters = -1;               // carried for callers (-1: not fixed)
    float minActiveFramesCount = 10.0f;     // active segmentation frames a slot needs per chunk
    bool debugMode = false;                 // result also carries the database and timings
    float chunkDuration = 10.0f;            // seconds, taken to whole seconds before use
    float chunkOverlap = 0.0f;              // seconds, taken to whole seconds; must stay below chunkDuration

    static const DiarizerConfig& defaultConfig();
    bool operator==(const DiarizerConfig&) const = default;
};

struct TimedSpeakerSegment {
    TimedSpeakerSegment(std::string speakerId, std::vector<float> embedding, float startTimeSeconds,
                        float endTimeSeconds, float qualityScore)
        : speakerId(std::move(speakerId)), embedding(std::move(embedding)), startTimeSeconds(startTimeSeconds),
          endTimeSeconds(endTimeSeconds), qualityScore(qualityScore) {}

    Uuid id = Uuid::random();
    std::string speakerId;
    std::vector<float> embedding;  // 256 values, as the embedding model returned them
    float startTimeSeconds;
    float endTimeSeconds;
    float qualityScore;

    float durationSeconds() const { return endTimeSeconds - startTimeSeconds; }
};

struct PipelineTimings {
    PipelineTimings() = default;
    // The two totals are derived from the six stages.
    PipelineTimings(double modelCompilationSeconds, double audioLoadingSeconds, double segmentationSeconds,
                    double embeddingExtractionSeconds, double speakerClusteringSeconds, double postProcessingSeconds);

    double modelCompilationSeconds = 0;
    double audioLoadingSeconds = 0;
    double segmentationSeconds = 0;
    double embeddingExtractionSeconds = 0;
    double speakerClusteringSeconds = 0;
    double postProcessingSeconds = 0;
    double totalInferenceSeconds = 0;
    double totalProcessingSeconds = 0;

    // Stage name -> percent of totalProcessingSeconds; empty unless the total is > 0.
    std::map<std::string, double> stagePercentages() const;
    // The largest stage; the earlier one wins ties, NaN never wins.
    std::string bottleneckStage() const;
};
void to_json(nlohmann::json& j, const PipelineTimings& t);
void from_json(const nlohmann::json& j, PipelineTimings& t);  // keeps the stored totals

struct ChunkEmbedding {
    std::string speakerId;
    int64_t chunkIndex = 0;
    int64_t speakerIndex = 0;
    double startTimeSeconds = 0;
    double endTimeSeconds = 0;
    std::vector<float> embedding256;
    std::vector<double> rho128;
};
void to_json(nlohmann::json& j, const ChunkEmbedding& c);
void from_json(const nlohmann::json& j, ChunkEmbedding& c);

struct DiarizationResult {
    std::vector<TimedSpeakerSegment> segments;
    std::optional<std::map<std::string, std::vector<float>>> speakerDatabase;  // debugMode only
    std::optional<std::vector<ChunkEmbedding>> chunkEmbeddings;
    std::optional<PipelineTimings> timings;  // debugMode only
};

struct ModelPaths {
    std::filesystem::path segmentationPath;
    std::filesystem::path embeddingPath;
};

struct AudioValidationResult {
    bool isValid = false;
    float durationSeconds = 0;
    std::vector<std::string> issues;
};

} // namespace brannowick
