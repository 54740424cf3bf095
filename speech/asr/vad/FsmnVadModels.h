#pragma once
// The FSMN voice-activity detector's two models: a preprocessor turning
// 16 kHz audio into 400-value feature frames (one per 10 ms) and a scorer
// giving each frame a score vector. They live in the folder "fsmn-vad" of the
// package's models folder (repository "fsmn-vad-coreml" on the hub).
//
//   auto models = FsmnVadModels::downloadAndLoad();
//   FsmnVadManager detector(models);
//
// A model is loaded from its compiled folder (NAME.mlmodelc) or, when only
// its package (NAME.mlpackage) is there, compiled first through the model
// compiler (ml::ModelCompiler::shared()); neither gives ASRError
// processingFailed "FSMN-VAD model not found: NAME".
//
// Thread-safety: an immutable value; the static operations share only the
// "FsmnVadModels" logger. Two downloads into one folder must not run at once.

#include "speech/foundation/DownloadProgress.h"
#include "speech/foundation/ml/Model.h"

#include <filesystem>
#include <memory>
#include <stop_token>

namespace brannowick {

struct FsmnVadModels {
    static constexpr const char* preprocessorName = "FsmnVadPreprocessor";
    static constexpr const char* scorerName = "FsmnVad";
    static constexpr const char* preprocessorFile = "FsmnVadPreprocessor.mlmodelc";
    static constexpr const char* scorerFile = "FsmnVad.mlmodelc";
    // Compute units as the models were converted for.
    static constexpr ml::ComputeUnits preprocessorComputeUnits = ml::ComputeUnits::cpuOnly;
    static constexpr ml::ComputeUnits scorerComputeUnits = ml::ComputeUnits::cpuAndNeuralEngine;

    std::shared_ptr<const ml::Model> preprocessor;
    std::shared_ptr<const ml::Model> scorer;

    // modelsCacheDirectory()/"fsmn-vad": the folder the models live in.
    static std::filesystem::path defaultFolder();
    // Makes the models present in defaultFolder() (downloading unless both
    // are there; `force` deletes the folder first) and returns it. Download
    // errors pass through.
    static std::filesystem::path download(bool force = false, const ProgressHandler& progressHandler = {},
                                          std::stop_token stop = {});
    static FsmnVadModels downloadAndLoad(const ProgressHandler& progressHandler = {}, std::stop_token stop = {});
    // Loads both models from `folder`; the first error ends the load.
    static FsmnVadModels load(const std::filesystem::path& folder);
    // Whether both compiled models exist in `folder`.
    static bool modelsExist(const std::filesystem::path& folder);
};

} // namespace brannowick
