#include "speech/diarization/offline/ChunkEmbeddingExport.h"

#include "speech/diarization/offline/OfflineDiarizationError.h"
#include "speech/foundation/internal/AtomicFile.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>

namespace brannowick {

namespace {
// A 32-bit value as the double whose shortest text is the float's shortest
// text, so 0.1f is written "0.1" rather than "0.10000000149011612".
double asWrittenFloat(float value) {
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    double out = value;
    std::from_chars(buffer, end, out);
    return out;
}

template <class T> bool allFinite(const std::vector<T>& values) {
    for (T v : values)
        if (!std::isfinite(v)) return false;
    return true;
}
} // namespace

void to_json(nlohmann::ordered_json& j, const ExportPayload& p) {
    auto embedding = nlohmann::ordered_json::array();
    for (float v : p.embedding256) embedding.push_back(asWrittenFloat(v));
    j = nlohmann::ordered_json{{"chunkIndex", p.chunkIndex},   {"speakerIndex", p.speakerIndex},
                               {"startFrame", p.startFrame},   {"endFrame", p.endFrame},
                               {"startTime", p.startTime},     {"endTime", p.endTime},
                               {"embedding256", embedding},    {"rho128", p.rho128},
                               {"cluster", p.cluster}};
}

void from_json(const nlohmann::json& j, ExportPayload& p) {
    p.chunkIndex = j.at("chunkIndex").get<int64_t>();
    p.speakerIndex = j.at("speakerIndex").get<int64_t>();
    p.startFrame = j.at("startFrame").get<int64_t>();
    p.endFrame = j.at("endFrame").get<int64_t>();
    p.startTime = j.at("startTime").get<double>();
    p.endTime = j.at("endTime").get<double>();
    p.embedding256 = j.at("embedding256").get<std::vector<float>>();
    p.rho128 = j.at("rho128").get<std::vector<double>>();
    p.cluster = j.at("cluster").get<int64_t>();
}

void exportChunkEmbeddings(const std::vector<TimedEmbedding>& timed, const std::vector<int64_t>& assignments,
                           const std::string& path, const AppLogger& logger) {
    auto records = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < timed.size(); ++i) {
        const auto& t = timed[i];
        if (!std::isfinite(t.startTime) || !std::isfinite(t.endTime) || !allFinite(t.embedding256) ||
            !allFinite(t.rho128))
            throw OfflineDiarizationError::exportFailed("embedding " + std::to_string(i) +
                                                        " holds a value that is not finite and cannot be written as JSON");
        ExportPayload payload{t.chunkIndex, t.speakerIndex, t.startFrame,   t.endFrame,
                              t.startTime,  t.endTime,      t.embedding256, t.rho128,
                              i < assignments.size() ? assignments[i] : -1};
        records.push_back(payload);
    }
    internal::writeFileAtomically(path, records.dump());
    logger.info("Exported " + std::to_string(timed.size()) + " embeddings to " + path);
}

std::vector<ChunkEmbedding> publicChunkEmbeddings(const std::vector<TimedEmbedding>& timed,
                                                  const std::vector<int64_t>& assignments, const AppLogger& logger) {
    if (timed.size() != assignments.size()) {
        logger.warning("buildPublicChunkEmbeddings: timedEmbeddings.count (" + std::to_string(timed.size()) + ") " +
                       "!= assignments.count (" + std::to_string(assignments.size()) + "); chunkEmbeddings will be empty");
        return {};
    }
    std::vector<ChunkEmbedding> out;
    out.reserve(timed.size());
    for (std::size_t i = 0; i < timed.size(); ++i) {
        const auto& t = timed[i];
        out.push_back(ChunkEmbedding{"S" + std::to_string(assignments[i] + 1), t.chunkIndex, t.speakerIndex,
                                     t.startTime, t.endTime, t.embedding256, t.rho128});
    }
    return out;
}

} // namespace brannowick
