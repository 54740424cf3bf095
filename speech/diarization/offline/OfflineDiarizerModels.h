#pragma once
// Everything the offline diarizer loads from disk: the segmentation, FBANK,
// embedding and PLDA projection models of the "speaker-diarization"
// repository (variant "offline"), the PLDA psi vector of
// "plda-parameters.json", and how long loading took.
//
//   auto models = OfflineDiarizerModels::load();  // default models folder, all compute units
//
// Thread-safety: an immutable value once loaded; load() may run concurrently
// (calls meet only in the hub's cache folders).

#include "speech/foundation/DownloadProgress.h"
#include "speech/foundation/ml/Model.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>
#include <vector>

namespace brannowick {

struct OfflineDiarizerModels {
    std::shared_ptr<const ml::Model> segmentationModel;
    std::shared_ptr<const ml::Model> fbankModel;  // always on the CPU
    std::shared_ptr<const ml::Model> embeddingModel;
    std::shared_ptr<const ml::Model> pldaRhoModel;
    std::vector<double> pldaPsi;     // one variance per PLDA dimension
    double compilationDuration = 0;  // seconds the whole load took

    // The package's models root (Application Support/Brannowick/Models).
    static std::filesystem::path defaultModelsDirectory();

    // `from`: the models root holding the repository folder (none: the
    // default). The FBANK model always runs on the CPU; the others use
    // `computeUnits` (none: all). Downloads through the hub with its recovery
    // rule. Throws the hub's errors, OfflineDiarizationError(modelNotLoaded)
    // for a model the hub did not return, processingFailed for missing or
    // undecodable PLDA parameters, or the file's read/parse error.
    static OfflineDiarizerModels load(const std::optional<std::filesystem::path>& from = std::nullopt,
                                      std::optional<ml::ComputeUnits> computeUnits = std::nullopt,
                                      const ProgressHandler& progressHandler = {}, std::stop_token stop = {});

    // The psi vector from the first of root/"plda-parameters.json" and the
    // repository-folder candidates that exists.
    static std::vector<double> loadPldaPsi(const std::filesystem::path& root);
    // Base64 as in the parameters file: characters outside the alphabet are
    // skipped; none for text that does not decode.
    static std::optional<std::vector<unsigned char>> decodeBase64(std::string_view text);
};

} // namespace brannowick
