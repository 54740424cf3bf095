#include "speech/asr/vad/FsmnVadModels.h"

#include "speech/asr/ASRError.h"
#include "speech/asr/ModelFamilyHelpers.h"
#include "speech/foundation/AppLogger.h"
#include "speech/foundation/DownloadConfig.h"
#include "speech/foundation/ModelHubDownload.h"
#include "speech/foundation/Repo.h"
#include "speech/foundation/ml/ModelCompiler.h"

namespace brannowick {

namespace fs = std::filesystem;

namespace {

const AppLogger& logger() {
    static const AppLogger log("FsmnVadModels");
    return log;
}

std::shared_ptr<const ml::Model> loadModel(const fs::path& folder, const std::string& name, ml::ComputeUnits units) {
    ml::ModelConfiguration configuration;
    configuration.computeUnits = units;
    const fs::path compiled = folder / (name + ".mlmodelc");
    if (fs::exists(compiled)) return ml::Model::load(compiled, configuration);
    const fs::path package = folder / (name + ".mlpackage");
    if (fs::exists(package))
        return ml::Model::load(ml::ModelCompiler::shared()->compileModel(package, folder), configuration);
    throw ASRError::processingFailed("FSMN-VAD model not found: " + name);
}

} // namespace

fs::path FsmnVadModels::defaultFolder() { return modelsCacheDirectory() / repoFolderName(Repo::fsmnVad); }

fs::path FsmnVadModels::download(bool force, const ProgressHandler& progressHandler, std::stop_token stop) {
    const fs::path folder = defaultFolder();
    if (force) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    } else if (modelsExist(folder)) {
        logger().info("FSMN-VAD models already present at: " + folder.string());
        return folder;
    }
    logger().info("Downloading FSMN-VAD models from HuggingFace...");
    ModelHub::download(Repo::fsmnVad, modelsCacheDirectory(), std::nullopt, {}, DownloadConfig::defaults(),
                       progressHandler, stop);
    return folder;
}

FsmnVadModels FsmnVadModels::downloadAndLoad(const ProgressHandler& progressHandler, std::stop_token stop) {
    return load(download(false, progressHandler, stop));
}

FsmnVadModels FsmnVadModels::load(const fs::path& folder) {
    FsmnVadModels models;
    models.preprocessor = loadModel(folder, preprocessorName, preprocessorComputeUnits);
    models.scorer = loadModel(folder, scorerName, scorerComputeUnits);
    logger().info("Loaded FSMN-VAD models");
    return models;
}

bool FsmnVadModels::modelsExist(const fs::path& folder) {
    return fs::exists(folder / preprocessorFile) && fs::exists(folder / scorerFile);
}

} // namespace brannowick
