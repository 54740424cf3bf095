#include "speech/diarization/SpeakerUtilities.h"

#include "speech/diarization/internal/FloatText.h"
#include "speech/diarization/offline/EmbeddingMath.h"
#include "speech/foundation/AppLogger.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brannowick::SpeakerUtilities {

using diarization_detail::floatText;

namespace {
const AppLogger& logger() {
    static const AppLogger log("SpeakerUtilities");
    return log;
}
constexpr float kInfinity = std::numeric_limits<float>::infinity();
} // namespace

const AssignmentConfig AssignmentConfig::macOS{0.65f, 0.45f, 4.0f, 1.0f};
const AssignmentConfig AssignmentConfig::iOS{0.55f, 0.45f, 4.0f, 1.0f};
const AssignmentConfig& AssignmentConfig::current() { return macOS; }

SpeakerCreationParams::SpeakerCreationParams(std::string id, std::optional<std::string> name, float duration,
                                             std::vector<float> embedding, Date createdAt, Date updatedAt)
    : id(std::move(id)), duration(duration), embedding(std::move(embedding)), createdAt(createdAt),
      updatedAt(updatedAt) {
    this->name = name ? *name : "Speaker " + this->id;
}

float cosineDistance(std::span<const float> a, std::span<const float> b) {
    if (a.empty() || a.size() != b.size()) {
        logger().error("Invalid embeddings: a.count=" + std::to_string(a.size()) +
                       ", b.count=" + std::to_string(b.size()));
        return kInfinity;
    }
    float dot = 0, sa = 0, sb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        dot += a[i] * b[i];
        sa += a[i] * a[i];
        sb += b[i] * b[i];
    }
    if (!(sa > 0) || !(sb > 0)) {
        logger().warning("Zero magnitude embedding detected");
        return kInfinity;
    }
    const float similarity =
        (std::fabs(sa - 1) <= 0.001f && std::fabs(sb - 1) <= 0.001f) ? dot : dot / (std::sqrt(sa) * std::sqrt(sb));
    if (similarity <= -1) return 2;
    return 1 - std::min(similarity, 1.0f);
}

bool validateEmbedding(std::span<const float> embedding, float minMagnitude) {
    if (embedding.empty()) {
        logger().error("Empty embedding");
        return false;
    }
    const float magnitude = std::sqrt(sumOfSquares(embedding));
    if (!(minMagnitude < magnitude)) {
        logger().warning("Low magnitude embedding: " + floatText(magnitude));
        return false;
    }
    for (float v : embedding)
        if (!std::isfinite(v)) {
            logger().error("Embedding contains NaN or Inf");
            return false;
        }
    return true;
}

AssignmentDecision shouldAssignSpeaker(float distance, float duration, const AssignmentConfig& config) {
    const float confidence = 1 - distance;
    if (distance < 0.2f)
        return {true, duration >= config.minSpeakerDuration, confidence, "Very high confidence match"};
    if (distance < config.maxDistanceForAssignment && duration >= config.minSegmentDuration)
        return {true, duration >= config.minSpeakerDuration && distance <= config.maxDistanceForUpdate, confidence,
                "Sufficient confidence and duration"};
    if (distance < config.maxDistanceForAssignment) return {false, false, confidence, "Duration too short"};
    return {false, false, confidence, "Distance too far"};
}

ClosestSpeaker findClosestSpeaker(std::span<const float> embedding, const std::vector<Speaker>& candidates) {
    ClosestSpeaker best{std::nullopt, kInfinity};
    for (const auto& speaker : candidates) {
        const float d = cosineDistance(embedding, speaker.currentEmbedding);
        if (d < best.distance) best = {speaker, d};
    }
    return best;
}

std::optional<std::vector<float>> updateEmbedding(std::span<const float> current, std::span<const float> newEmbedding,
                                                  float alpha) {
    if (current.empty() || current.size() != newEmbedding.size() || !validateEmbedding(newEmbedding, 0.1f)) {
        logger().error("Invalid embeddings for update");
        return std::nullopt;
    }
    const auto c = l2Normalize(current);
    const auto n = l2Normalize(newEmbedding);
    std::vector<float> blended(c.size());
    for (std::size_t i = 0; i < c.size(); ++i) blended[i] = alpha * c[i] + (1 - alpha) * n[i];
    return l2Normalize(blended);
}

std::optional<std::vector<float>> averageEmbeddings(const std::vector<std::vector<float>>& embeddings) {
    if (embeddings.empty() || embeddings.front().empty()) return std::nullopt;
    const std::size_t n = embeddings.front().size();
    std::vector<float> sum(n, 0.0f);
    float used = 0;
    for (const auto& e : embeddings) {
        if (e.size() != n) continue;
        for (std::size_t i = 0; i < n; ++i) sum[i] += e[i];
        used += 1;
    }
    for (float& v : sum) v /= used;
    return l2Normalize(sum);
}

SpeakerCreationResult validateSpeakerCreation(const std::string& id, const std::optional<std::string>& name,
                                              float duration, std::span<const float> embedding,
                                              const AssignmentConfig& config) {
    if (duration < config.minSpeakerDuration)
        return SpeakerCreationFailure{"Duration " + floatText(duration) + " < minimum " +
                                      floatText(config.minSpeakerDuration)};
    if (!validateEmbedding(embedding, 0.1f)) return SpeakerCreationFailure{"Invalid embedding: failed quality checks"};
    const Date now = std::chrono::system_clock::now();
    return SpeakerCreationParams(id, name, duration, l2Normalize(embedding), now, now);
}

std::optional<Speaker> createSpeaker(const std::string& id, const std::optional<std::string>& name, float duration,
                                     std::span<const float> embedding, const AssignmentConfig& config) {
    auto result = validateSpeakerCreation(id, name, duration, embedding, config);
    if (auto* failure = std::get_if<SpeakerCreationFailure>(&result)) {
        logger().error("Failed to create speaker: " + failure->reason);
        return std::nullopt;
    }
    const auto& params = std::get<SpeakerCreationParams>(result);
    Speaker speaker(params.id, params.name, {}, params.duration, params.createdAt, params.updatedAt, false);
    speaker.currentEmbedding = params.embedding;  // already unit length
    return speaker;
}

std::optional<RawEmbeddingAddition> addRawEmbedding(const std::vector<RawEmbedding>& to, const Uuid& segmentId,
                                                    std::span<const float> embedding, Date timestamp,
                                                    std::size_t maxCapacity) {
    if (!validateEmbedding(embedding, 0.1f)) {
        logger().warning("Invalid embedding for segment " + segmentId.text());
        return std::nullopt;
    }
    RawEmbeddingAddition result{to, false};
    if (maxCapacity > 0 && result.updated.size() >= maxCapacity) result.updated.erase(result.updated.begin());
    result.updated.emplace_back(segmentId, std::vector<float>(embedding.begin(), embedding.end()), timestamp);
    result.shouldRecalculate = result.updated.size() > 2;
    return result;
}

RawEmbeddingRemoval removeRawEmbedding(const std::vector<RawEmbedding>& from, const Uuid& segmentId) {
    RawEmbeddingRemoval result{from, std::nullopt, false};
    auto it = std::find_if(result.updated.begin(), result.updated.end(),
                           [&](const RawEmbedding& r) { return r.segmentId == segmentId; });
    if (it == result.updated.end()) return result;
    result.removed = *it;
    result.updated.erase(it);
    result.shouldRecalculate = !result.updated.empty();
    return result;
}

std::optional<SpeakerUpdateResult> updateSpeakerWithSegment(std::span<const float> currentMainEmbedding,
                                                            const std::vector<RawEmbedding>& currentRawEmbeddings,
                                                            float currentDuration, float segmentDuration,
                                                            std::span<const float> segmentEmbedding,
                                                            const Uuid& segmentId, float alpha,
                                                            float minSegmentDuration) {
    if (segmentDuration < minSegmentDuration) return std::nullopt;
    if (!validateEmbedding(segmentEmbedding, 0.1f)) return std::nullopt;
    const auto normalized = l2Normalize(segmentEmbedding);
    const Date now = std::chrono::system_clock::now();
    auto added = addRawEmbedding(currentRawEmbeddings, segmentId, normalized, now, Speaker::maxRawEmbeddings);
    if (!added) return std::nullopt;
    SpeakerUpdateResult result;
    result.updatedMainEmbedding = updateEmbedding(currentMainEmbedding, normalized, alpha);
    result.shouldRecalculate = added->updated.size() > 2;
    result.updatedRawEmbeddings = std::move(added->updated);
    result.updatedDuration = currentDuration + segmentDuration;
    return result;
}

MergedSpeakers mergeSpeakers(const std::vector<RawEmbedding>& speaker1Raw, float speaker1Duration,
                             const std::vector<RawEmbedding>& speaker2Raw, float speaker2Duration,
                             std::size_t maxCapacity) {
    std::vector<RawEmbedding> list = speaker1Raw;
    list.insert(list.end(), speaker2Raw.begin(), speaker2Raw.end());
    if (list.size() > maxCapacity) {
        std::stable_sort(list.begin(), list.end(),
                         [](const RawEmbedding& a, const RawEmbedding& b) { return a.timestamp > b.timestamp; });
        list.resize(maxCapacity);
    }
    std::vector<std::vector<float>> vectors;
    vectors.reserve(list.size());
    for (const auto& r : list) vectors.push_back(r.embedding);
    MergedSpeakers merged{std::move(list), speaker1Duration + speaker2Duration, std::nullopt};
    merged.newMainEmbedding = averageEmbeddings(vectors);
    return merged;
}

} // namespace brannowick::SpeakerUtilities
