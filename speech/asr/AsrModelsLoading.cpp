// Loading a recognizer version from a folder, or through the model hub.
#include "speech/asr/AsrModels.h"

#include "speech/asr/AsrModelsError.h"
#include "speech/foundation/AppLogger.h"
#include "speech/foundation/DownloadConfig.h"
#include "speech/foundation/MLModelConfigurationUtils.h"
#include "speech/foundation/ModelHubLoading.h"
#include "speech/foundation/ml/ModelLoader.h"

namespace brannowick {

namespace {

const char* kPreprocessor = "Preprocessor.mlmodelc";
const char* kCtcHead = "CtcHead.mlmodelc";

const AppLogger& modelsLogger() {
    static const AppLogger logger("AsrModels");
    return logger;
}

std::string unitsName(ml::ComputeUnits units) { return std::string(ml::computeUnitsName(units)); }

} // namespace

std::shared_ptr<ml::Model> AsrModels::loadModel(const std::string& fileName, ml::ComputeUnits computeUnits,
                                                const std::filesystem::path& folder, const ml::ModelConfiguration& base) {
    const std::filesystem::path url = folder / fileName;
    std::error_code ec;
    if (!std::filesystem::exists(url, ec)) throw AsrModelsError::modelNotFound(fileName, url);
    ml::ModelConfiguration configuration;
    configuration.computeUnits = computeUnits;
    configuration.allowLowPrecisionAccumulationOnGPU = base.allowLowPrecisionAccumulationOnGPU;
    return ml::ModelLoader::shared().load(url, configuration);
}

AsrModels AsrModels::loadLocal(const std::filesystem::path& folder, AsrModelVersion version,
                               std::optional<ml::ModelConfiguration> configuration, ParakeetEncoderPrecision encoderPrecision,
                               std::optional<ml::ComputeUnits> encoderComputeUnits) {
    checkPlatformSupport(version);
    const ml::ModelConfiguration base = configuration.value_or(defaultConfiguration());
    const FileNames names = modelFileNames(version, encoderPrecision);
    AsrModels models;
    models.version = version;
    models.configuration = base;
    models.vocabulary = loadVocabulary(folder / names.vocabulary);
    for (int id = 0; id < blankId(version); ++id)
        if (!models.vocabulary.count(id))
            throw AsrModelsError::loadingFailed("Local vocabulary must contain every token before the blank ID");
    if (version != AsrModelVersion::tdtCtc110m)
        models.encoder = loadModel(names.encoder, encoderComputeUnits.value_or(base.computeUnits), folder, base);
    std::error_code ec;
    if (std::filesystem::exists(folder / kCtcHead, ec)) models.ctcHead = loadModel(kCtcHead, base.computeUnits, folder, base);
    models.preprocessor =
        loadModel(kPreprocessor, version == AsrModelVersion::tdtCtc110m ? base.computeUnits : ml::ComputeUnits::cpuOnly, folder, base);
    models.decoder = loadModel(names.decoder, base.computeUnits, folder, base);
    models.joint = loadModel(names.joint, base.computeUnits, folder, base);
    return models;
}

AsrModels AsrModels::load(const std::filesystem::path& folder, std::optional<ml::ModelConfiguration> configuration, AsrModelVersion version,
                          ParakeetEncoderPrecision encoderPrecision, std::optional<ml::ComputeUnits> encoderComputeUnits,
                          const ProgressHandler& progressHandler, std::stop_token stop) {
    checkPlatformSupport(version);
    const AppLogger& log = modelsLogger();
    log.info("Loading ASR models from: " + folder.string());
    const ml::ModelConfiguration base = configuration.value_or(defaultConfiguration());
    const std::filesystem::path root = folder.parent_path();
    const FileNames names = modelFileNames(version, encoderPrecision);
    const Repo repo = repository(version);
    const auto variantText = variant(version, encoderPrecision);
    const auto prepare = [&](Repo from, const std::string& name, ml::ComputeUnits units,
                             const std::optional<std::string>& v) -> std::shared_ptr<ml::Model> {
        auto loaded = ModelHub::loadModels(from, {name}, root, units, v, DownloadConfig::defaults(), progressHandler, stop);
        const auto it = loaded.find(name);
        return it == loaded.end() ? nullptr : it->second;
    };

    std::vector<ModelSpec> first;
    if (version == AsrModelVersion::tdtCtc110m)
        first = {{kPreprocessor, base.computeUnits}};
    else
        first = {{kPreprocessor, ml::ComputeUnits::cpuOnly}, {names.encoder, encoderComputeUnits.value_or(base.computeUnits)}};
    std::map<std::string, std::shared_ptr<ml::Model>> kept;
    for (const ModelSpec& spec : first)
        if (auto model = prepare(repo, spec.fileName, spec.computeUnits, variantText)) {
            kept[spec.fileName] = model;
            log.info("Loaded " + spec.fileName + " with compute units: " + unitsName(spec.computeUnits));
        }
    if (!kept.count(kPreprocessor)) throw AsrModelsError::loadingFailed("Failed to load preprocessor model");
    if (version != AsrModelVersion::tdtCtc110m && !kept.count(names.encoder))
        throw AsrModelsError::loadingFailed("Failed to load encoder model (required for split frontend)");

    AsrModels models;
    models.version = version;
    models.configuration = base;
    models.preprocessor = kept[kPreprocessor];
    if (version != AsrModelVersion::tdtCtc110m) models.encoder = kept[names.encoder];
    models.decoder = prepare(repo, names.decoder, base.computeUnits, variantText);
    if (!models.decoder) throw AsrModelsError::loadingFailed("Failed to load decoder model");
    models.joint = prepare(repo, names.joint, base.computeUnits, variantText);
    if (!models.joint)
        throw AsrModelsError::loadingFailed(
            "Failed to load joint model " + names.joint +
            (isV3Family(version) ? " (required for v3; delete the models directory to force a fresh download)" : ""));
    log.info("Loaded " + names.joint);

    if (version == AsrModelVersion::tdtCtc110m) {
        const std::filesystem::path local = repositoryDirectory(folder, version) / kCtcHead;
        std::error_code ec;
        if (std::filesystem::exists(local, ec)) {
            try {
                ml::ModelConfiguration headConfiguration;
                headConfiguration.computeUnits = base.computeUnits;
                models.ctcHead = ml::ModelLoader::shared().load(local, headConfiguration);
                log.info("[Beta] Loaded CTC head model from local directory");
            } catch (const std::exception&) {
                log.warning("CTC head model found but failed to load: " + local.string());
            }
        }
        if (!models.ctcHead) {
            try {
                models.ctcHead = prepare(Repo::parakeetCtc110m, kCtcHead, base.computeUnits, std::nullopt);
                if (models.ctcHead) log.info("[Beta] Loaded CTC head model from HF repo");
            } catch (const std::exception& e) {
                log.warning(std::string("CTC head model not available: ") + e.what());
            }
        }
    }

    models.vocabulary = loadVocabulary(repositoryDirectory(folder, version) / names.vocabulary);
    log.info("Successfully loaded all ASR models with optimized compute units");
    return models;
}

AsrModels AsrModels::loadFromCache(std::optional<ml::ModelConfiguration> configuration, AsrModelVersion version,
                                   std::optional<ml::ComputeUnits> encoderComputeUnits, const ProgressHandler& progressHandler,
                                   std::stop_token stop) {
    return load(defaultCacheDirectory(version), std::move(configuration), version, ParakeetEncoderPrecision::int8, encoderComputeUnits,
                progressHandler, std::move(stop));
}

AsrModels AsrModels::loadWithAutoRecovery(std::optional<std::filesystem::path> folder, std::optional<ml::ModelConfiguration> configuration,
                                          std::optional<ml::ComputeUnits> encoderComputeUnits, const ProgressHandler& progressHandler,
                                          std::stop_token stop) {
    const std::filesystem::path target = folder.value_or(defaultCacheDirectory(AsrModelVersion::v3));
    return load(target, std::move(configuration), AsrModelVersion::v3, ParakeetEncoderPrecision::int8, encoderComputeUnits,
                progressHandler, std::move(stop));
}

} // namespace brannowick
