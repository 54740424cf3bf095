#pragma once
// The timed embeddings of a run with their cluster, written as one JSON array
// for offline analysis, and the public per-chunk embeddings of a result.
//
//   exportChunkEmbeddings(timed, assignments, "/tmp/embeddings.json", logger);
//   auto chunks = publicChunkEmbeddings(timed, assignments, logger);
//
// Thread-safety: pure functions apart from the file written.

#include "speech/diarization/DiarizerTypes.h"
#include "speech/diarization/offline/OfflineDiarizerTypes.h"
#include "speech/foundation/AppLogger.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

namespace brannowick {

// One record of the export file; keys as the field names, "cluster" -1 for a
// timed embedding without an assignment.
struct ExportPayload {
    int64_t chunkIndex = 0;
    int64_t speakerIndex = 0;
    int64_t startFrame = 0;
    int64_t endFrame = 0;
    double startTime = 0;
    double endTime = 0;
    std::vector<float> embedding256;
    std::vector<double> rho128;
    int64_t cluster = -1;
};
void to_json(nlohmann::ordered_json& j, const ExportPayload& p);
// Every key required; other keys ignored. Throws nlohmann::json::exception.
void from_json(const nlohmann::json& j, ExportPayload& p);

// Writes the records compactly to `path` (the folder must exist). The file is
// replaced atomically, so a failure leaves any earlier file whole. A
// non-finite number cannot be written as JSON: it throws
// OfflineDiarizationError(exportFailed) and writes nothing. File-system
// errors are thrown as std::filesystem::filesystem_error.
void exportChunkEmbeddings(const std::vector<TimedEmbedding>& timed, const std::vector<int64_t>& assignments,
                           const std::string& path, const AppLogger& logger);

// One ChunkEmbedding ("S" + assignment + 1) per timed embedding; empty, with
// a warning, when the two counts differ.
std::vector<ChunkEmbedding> publicChunkEmbeddings(const std::vector<TimedEmbedding>& timed,
                                                  const std::vector<int64_t>& assignments, const AppLogger& logger);

} // namespace brannowick
