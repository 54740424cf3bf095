// Each recognizer version's repository and files, the vocabulary reader,
// the platform check and the configuration helpers.
#include "speech/asr/AsrModels.h"

#include "speech/asr/AsrModelsError.h"
#include "speech/asr/internal/VocabularyJson.h"
#include "speech/foundation/AppLogger.h"
#include "speech/foundation/MLModelConfigurationUtils.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <mutex>

namespace brannowick {

namespace {

const AppLogger& modelsLogger() {
    static const AppLogger logger("AsrModels");
    return logger;
}

std::mutex hostVersionMutex;
std::optional<std::array<int, 3>> hostVersionOverride; // guarded by hostVersionMutex

} // namespace

Repo AsrModels::repository(AsrModelVersion version) {
    switch (version) {
    case AsrModelVersion::v2: return Repo::parakeetV2;
    case AsrModelVersion::v3: return Repo::parakeetV3;
    case AsrModelVersion::redux: return Repo::parakeetRedux;
    case AsrModelVersion::ultra: return Repo::parakeetUltra;
    case AsrModelVersion::vavevo2: return Repo::vavevo2;
    case AsrModelVersion::tdtCtc110m: return Repo::parakeetTdtCtc110m;
    case AsrModelVersion::tdtJa: return Repo::parakeetJa;
    }
    return Repo::parakeetV3;
}

AsrModels::FileNames AsrModels::modelFileNames(AsrModelVersion version, ParakeetEncoderPrecision precision) {
    switch (version) {
    case AsrModelVersion::v2:
    case AsrModelVersion::tdtCtc110m:
        return {"Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecision.mlmodelc", ModelNames::ASR::kVocabularyFile};
    case AsrModelVersion::v3:
        return {encoderFileName(precision), "Decoder.mlmodelc", "JointDecisionv3.mlmodelc", ModelNames::ASR::kVocabularyFile};
    case AsrModelVersion::redux:
    case AsrModelVersion::ultra:
    case AsrModelVersion::vavevo2:
        return {"Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc", ModelNames::ASR::kVocabularyFile};
    case AsrModelVersion::tdtJa:
        return {"Encoder.mlmodelc", "Decoderv2.mlmodelc", "Jointerv2.mlmodelc", "vocab.json"};
    }
    return {};
}

NameSet AsrModels::requiredModelFiles(AsrModelVersion version, ParakeetEncoderPrecision precision) {
    // The hub's table of each repository's compiled models is the one source.
    return ModelNames::getRequiredModelNames(repository(version), std::string(rawValue(precision)));
}

const NameSet& AsrModels::requiredModelNames() { return ModelNames::ASR::requiredModels(); }

std::optional<std::string> AsrModels::variant(AsrModelVersion version, ParakeetEncoderPrecision precision) {
    if (version != AsrModelVersion::v3) return std::nullopt;
    return std::string(rawValue(precision));
}

Vocabulary AsrModels::loadVocabulary(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        modelsLogger().warning("Vocabulary file not found at " + file.string() +
                               ". Please ensure the vocab file is downloaded with the models.");
        throw AsrModelsError::modelNotFound(file.filename().string(), file);
    }
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        if (in) bytes.assign(std::istreambuf_iterator<char>(in), {});
        if (!in && !in.eof()) {
            modelsLogger().error("Failed to load or parse vocabulary file at " + file.string() + ": the file cannot be read");
            throw AsrModelsError::loadingFailed("Vocabulary parsing failed");
        }
    }
    Vocabulary vocabulary;
    switch (vocabulary_json::parse(bytes, vocabulary)) {
    case vocabulary_json::Outcome::ok: break;
    case vocabulary_json::Outcome::invalidJson:
        modelsLogger().error("Failed to load or parse vocabulary file at " + file.string() + ": the file is not valid JSON");
        throw AsrModelsError::loadingFailed("Vocabulary parsing failed");
    case vocabulary_json::Outcome::unexpectedShape: throw AsrModelsError::loadingFailed("Vocabulary file has unexpected format");
    }
    modelsLogger().info("Loaded vocabulary with " + std::to_string(vocabulary.size()) + " tokens from " + file.string());
    return vocabulary;
}

void AsrModels::setHostSystemVersionForTesting(std::optional<std::array<int, 3>> version) {
    std::lock_guard lock(hostVersionMutex);
    hostVersionOverride = version;
}

void AsrModels::checkPlatformSupport(AsrModelVersion version) {
    const char* name = version == AsrModelVersion::redux ? "Parakeet Redux" : version == AsrModelVersion::vavevo2 ? "Vavevo-2" : nullptr;
    if (!name) return;
    // The model runtime on Linux runs the compressed encoders: the host counts as current.
    std::array<int, 3> host{15, 0, 0};
    {
        std::lock_guard lock(hostVersionMutex);
        if (hostVersionOverride) host = *hostVersionOverride;
    }
    if (host >= std::array<int, 3>{15, 0, 0}) return;
    throw AsrModelsError::loadingFailed(std::string(name) +
                                        " requires iOS 18 / macOS 15 (its compressed encoder uses iOS 18 Core ML ops). "
                                        "Use AsrModelVersion.ultra on iOS 17 / macOS 14.");
}

std::filesystem::path AsrModels::repositoryDirectory(const std::filesystem::path& directory, AsrModelVersion version) {
    std::filesystem::path base = directory;
    if (!base.has_filename()) base = base.parent_path(); // "x/y/" names the folder y
    return base.parent_path() / repoFolderName(repository(version));
}

std::filesystem::path AsrModels::defaultCacheDirectory(AsrModelVersion version) {
    return MLModelConfigurationUtils::defaultModelsDirectory(repository(version));
}

ml::ModelConfiguration AsrModels::defaultConfiguration() {
    ml::ModelConfiguration c;
    c.allowLowPrecisionAccumulationOnGPU = true;
    c.computeUnits = ml::ComputeUnits::cpuAndNeuralEngine;
    return c;
}

ml::ModelConfiguration AsrModels::optimizedConfiguration(bool enableFP16) {
    ml::ModelConfiguration c;
    c.computeUnits = std::getenv("CI") ? ml::ComputeUnits::cpuOnly : ml::ComputeUnits::cpuAndNeuralEngine;
    c.allowLowPrecisionAccumulationOnGPU = enableFP16;
    return c;
}

ml::PredictionOptions AsrModels::optimizedPredictionOptions() { return {}; }

} // namespace brannowick
