#pragma once
// Stateless helpers for tracking speakers by voice embeddings: cosine
// distance, embedding checks, the assign/refine decision, moving averages,
// speaker creation and raw-embedding bookkeeping. Bad input gives +infinity,
// false, none or a failure value with its reason; nothing throws. Log lines go
// to the "SpeakerUtilities" logger.
//
// Thread-safety: pure functions (their only side effect is logging).

#include "speech/diarization/Speaker.h"

#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace brannowick::SpeakerUtilities {

struct AssignmentConfig {
    float maxDistanceForAssignment;
    float maxDistanceForUpdate;
    float minSpeakerDuration;  // seconds
    float minSegmentDuration;  // seconds

    static const AssignmentConfig macOS;
    static const AssignmentConfig iOS;
    // The preset of the platform this runs on (desktop: macOS).
    static const AssignmentConfig& current();
};

struct AssignmentDecision {
    bool shouldAssign;
    bool shouldUpdate;
    float confidence;  // 1 - distance, not clamped
    std::string reason;
};

struct SpeakerCreationParams {
    SpeakerCreationParams(std::string id, std::optional<std::string> name, float duration, std::vector<float> embedding,
                          Date createdAt, Date updatedAt);
    std::string id;
    std::string name;  // "Speaker <id>" when none was given
    float duration;
    std::vector<float> embedding;
    Date createdAt;
    Date updatedAt;
};

struct SpeakerCreationFailure {
    std::string reason;
};
using SpeakerCreationResult = std::variant<SpeakerCreationParams, SpeakerCreationFailure>;

struct SpeakerUpdateResult {
    std::optional<std::vector<float>> updatedMainEmbedding;
    std::vector<RawEmbedding> updatedRawEmbeddings;
    float updatedDuration;
    bool shouldRecalculate;
};

struct ClosestSpeaker {
    std::optional<Speaker> speaker;
    float distance;
};

struct RawEmbeddingAddition {
    std::vector<RawEmbedding> updated;
    bool shouldRecalculate;
};

struct RawEmbeddingRemoval {
    std::vector<RawEmbedding> updated;
    std::optional<RawEmbedding> removed;
    bool shouldRecalculate;
};

struct MergedSpeakers {
    std::vector<RawEmbedding> mergedRaw;
    float mergedDuration;
    std::optional<std::vector<float>> newMainEmbedding;
};

// 1 - cosine similarity in [0, 2]; +infinity for empty, mismatched or zero vectors.
float cosineDistance(std::span<const float> a, std::span<const float> b);
bool validateEmbedding(std::span<const float> embedding, float minMagnitude);
AssignmentDecision shouldAssignSpeaker(float distance, float duration, const AssignmentConfig& config);
ClosestSpeaker findClosestSpeaker(std::span<const float> embedding, const std::vector<Speaker>& candidates);
std::optional<std::vector<float>> updateEmbedding(std::span<const float> current, std::span<const float> newEmbedding,
                                                  float alpha);
std::optional<std::vector<float>> averageEmbeddings(const std::vector<std::vector<float>>& embeddings);
SpeakerCreationResult validateSpeakerCreation(const std::string& id, const std::optional<std::string>& name,
                                              float duration, std::span<const float> embedding,
                                              const AssignmentConfig& config);
std::optional<Speaker> createSpeaker(const std::string& id, const std::optional<std::string>& name, float duration,
                                     std::span<const float> embedding, const AssignmentConfig& config);
// maxCapacity must be at least 1.
std::optional<RawEmbeddingAddition> addRawEmbedding(const std::vector<RawEmbedding>& to, const Uuid& segmentId,
                                                    std::span<const float> embedding, Date timestamp,
                                                    std::size_t maxCapacity);
RawEmbeddingRemoval removeRawEmbedding(const std::vector<RawEmbedding>& from, const Uuid& segmentId);
std::optional<SpeakerUpdateResult> updateSpeakerWithSegment(std::span<const float> currentMainEmbedding,
                                                            const std::vector<RawEmbedding>& currentRawEmbeddings,
                                                            float currentDuration, float segmentDuration,
                                                            std::span<const float> segmentEmbedding,
                                                            const Uuid& segmentId, float alpha,
                                                            float minSegmentDuration);
MergedSpeakers mergeSpeakers(const std::vector<RawEmbedding>& speaker1Raw, float speaker1Duration,
                             const std::vector<RawEmbedding>& speaker2Raw, float speaker2Duration,
                             std::size_t maxCapacity);

} // namespace brannowick::SpeakerUtilities
