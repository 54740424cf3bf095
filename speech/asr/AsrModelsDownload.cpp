// Bringing a recognizer version into the model cache, and checking that it is there.
#include "speech/asr/AsrModels.h"

#include "speech/asr/AsrModelsError.h"
#include "speech/foundation/AppLogger.h"
#include "speech/foundation/DownloadConfig.h"
#include "speech/foundation/MLModelConfigurationUtils.h"
#include "speech/foundation/ModelHubLoading.h"
#include "speech/foundation/HubSession.h"
#include "speech/foundation/ModelRegistry.h"
#include "speech/foundation/internal/AtomicFile.h"
#include "speech/foundation/ml/ModelLoader.h"

#include <algorithm>
#include <cctype>

namespace brannowick {

namespace {

const AppLogger& modelsLogger() {
    static const AppLogger logger("AsrModels");
    return logger;
}

bool present(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::exists(p, ec);
}

} // namespace

std::filesystem::path AsrModels::download(std::optional<std::filesystem::path> to, bool force, AsrModelVersion version,
                                          ParakeetEncoderPrecision encoderPrecision, const ProgressHandler& progressHandler,
                                          std::stop_token stop) {
    checkPlatformSupport(version);
    const AppLogger& log = modelsLogger();
    const std::filesystem::path target = to.value_or(defaultCacheDirectory(version));
    const std::filesystem::path root = target.parent_path();
    log.info("Downloading ASR models to: " + target.string());
    if (force) {
        if (present(target)) std::filesystem::remove_all(target);
    } else if (modelsExist(target, version, encoderPrecision)) {
        log.info("ASR models already present at: " + target.string());
        return target;
    }
    const FileNames names = modelFileNames(version, encoderPrecision);
    const ml::ComputeUnits units = defaultConfiguration().computeUnits;
    std::vector<DownloadSpec> specs;
    if (version == AsrModelVersion::tdtCtc110m)
        specs = {{"Preprocessor.mlmodelc", units}, {names.decoder, units}, {names.joint, units}};
    else
        specs = {{"Preprocessor.mlmodelc", ml::ComputeUnits::cpuOnly}, {names.encoder, units}, {names.decoder, units}, {names.joint, units}};
    const auto variantText = variant(version, encoderPrecision);
    for (const DownloadSpec& spec : specs)
        (void)ModelHub::loadModels(repository(version), {spec.fileName}, root, spec.computeUnits, variantText, DownloadConfig::defaults(),
                                   progressHandler, stop);
    ensureVocabulary(version, encoderPrecision, target, stop);
    log.info("Successfully downloaded ASR models");
    return target;
}

void AsrModels::ensureVocabulary(AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision, const std::filesystem::path& target,
                                 std::stop_token stop) {
    const std::string fileName = modelFileNames(version, encoderPrecision).vocabulary;
    const std::filesystem::path path = repositoryDirectory(target, version) / fileName;
    if (present(path)) return;
    const AppLogger& log = modelsLogger();
    log.info("Vocabulary " + fileName + " missing after model download; fetching directly");
    const std::string address = ModelRegistry::baseURL() + "/" + ModelRegistry::resolveRepoPath(repoRemotePath(repository(version))) +
                                "/resolve/main/" + fileName;
    if (!isValidUrl(address)) throw ModelRegistry::Error(address);
    const std::string bytes = ModelHub::fetchFile(address, fileName, 4, 1.0, stop);
    // Through a temporary file and a rename: a failed write leaves no partial vocabulary.
    std::filesystem::create_directories(path.parent_path());
    internal::writeFileAtomically(path, bytes);
    log.info("Downloaded vocabulary " + fileName + " (" + std::to_string(bytes.size() / 1024) + " KB)");
}

bool AsrModels::modelsExist(const std::filesystem::path& folder, AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision) {
    const std::filesystem::path repo = repositoryDirectory(folder, version);
    for (const std::string& name : requiredModelFiles(version, encoderPrecision))
        if (!present(repo / name)) return false;
    return present(repo / modelFileNames(version, encoderPrecision).vocabulary);
}

bool AsrModels::modelsExist(const std::filesystem::path& folder) {
    std::string path = folder.string();
    std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    AsrModelVersion version = AsrModelVersion::v3;
    for (const auto& [marker, v] : std::initializer_list<std::pair<const char*, AsrModelVersion>>{
             {"parakeet-tdt-ctc-110m", AsrModelVersion::tdtCtc110m},
             {"parakeet-tdt-0.6b-v2", AsrModelVersion::v2},
             {"parakeet-tdt-0.6b-v3", AsrModelVersion::v3},
             {"parakeet-redux", AsrModelVersion::redux},
             {"parakeet-ultra", AsrModelVersion::ultra},
             {"vavevo-2", AsrModelVersion::vavevo2},
             {"parakeet-ja", AsrModelVersion::tdtJa}})
        if (path.find(marker) != std::string::npos) {
            version = v;
            break;
        }
    return modelsExist(folder, version, ParakeetEncoderPrecision::int8);
}

bool AsrModels::isModelValid(AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision) {
    const AppLogger& log = modelsLogger();
    const std::filesystem::path folder = defaultCacheDirectory(version);
    if (!modelsExist(folder, version, encoderPrecision)) {
        log.info("Model validation failed: model files not found");
        return false;
    }
    ml::ModelConfiguration cpu;
    cpu.computeUnits = ml::ComputeUnits::cpuOnly;
    const FileNames names = modelFileNames(version, encoderPrecision);
    std::vector<std::pair<std::string, std::string>> checks{{"Preprocessor", "Preprocessor.mlmodelc"}};
    if (version != AsrModelVersion::tdtCtc110m) checks.emplace_back("Encoder", names.encoder);
    checks.emplace_back("Decoder", names.decoder);
    checks.emplace_back("Joint", names.joint);
    for (const auto& [label, file] : checks) {
        try {
            (void)ml::ModelLoader::shared().load(repositoryDirectory(folder, version) / file, cpu);
        } catch (const std::exception& e) {
            log.error("Model validation failed: " + label + " - " + e.what());
            return false;
        }
    }
    return true;
}

AsrModels AsrModels::downloadAndLoad(std::optional<std::filesystem::path> to, std::optional<ml::ModelConfiguration> configuration,
                                     AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision,
                                     std::optional<ml::ComputeUnits> encoderComputeUnits, const ProgressHandler& progressHandler,
                                     std::stop_token stop) {
    const std::filesystem::path folder = download(std::move(to), false, version, encoderPrecision, progressHandler, stop);
    return load(folder, std::move(configuration), version, encoderPrecision, encoderComputeUnits, progressHandler, std::move(stop));
}

} // namespace brannowick
