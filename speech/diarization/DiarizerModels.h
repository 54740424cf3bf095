#pragma once
// The two models of the segmentation-and-embedding diarizer: speaker
// segmentation ("pyannote_segmentation.mlmodelc") and speaker embedding
// ("wespeaker_v2.mlmodelc"). download() finds them in the model cache
// ($XDG_DATA_HOME/Brannowick/Models/speaker-diarization), fetches what is
// missing and loads both, with the hub's one recovery round: a damaged cache
// is deleted and fetched once more, while offline mode, cancellation,
// transient network errors and a model the runtime cannot run keep it.
//
//   auto models = DiarizerModels::download();
//   DiarizerManager manager;
//   manager.initialize(models);
//
// Thread-safety: an immutable value; copies share the loaded models.

#include "speech/foundation/DownloadProgress.h"
#include "speech/foundation/ml/Model.h"
#include "speech/foundation/ml/ModelConfiguration.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace brannowick {

struct DiarizerModels {
    std::shared_ptr<ml::Model> segmentationModel;
    std::shared_ptr<ml::Model> embeddingModel;
    double compilationDuration = 0;  // seconds spent obtaining both

    static const std::vector<std::string>& requiredModelNames();
    // All compute units with low-precision accumulation; CPU and Neural
    // Engine when the environment has "CI".
    static ml::ModelConfiguration defaultConfiguration();
    static std::filesystem::path defaultModelsDirectory();

    // `to`: the repository folder (its parent is the models root); none: the default.
    static DiarizerModels download(const std::optional<std::filesystem::path>& to = std::nullopt,
                                   const std::optional<ml::ModelConfiguration>& configuration = std::nullopt,
                                   const ProgressHandler& progressHandler = {}, std::stop_token stop = {});
    static DiarizerModels downloadIfNeeded(const std::optional<std::filesystem::path>& to = std::nullopt,
                                           const std::optional<ml::ModelConfiguration>& configuration = std::nullopt,
                                           const ProgressHandler& progressHandler = {}, std::stop_token stop = {}) {
        return download(to, configuration, progressHandler, stop);
    }
    // Loads two model locations as they are. A model package (.mlpackage)
    // goes through ml::ModelCompiler first.
    static DiarizerModels load(const std::filesystem::path& localSegmentationModel,
                               const std::filesystem::path& localEmbeddingModel,
                               const std::optional<ml::ModelConfiguration>& configuration = std::nullopt);
};

} // namespace brannowick
