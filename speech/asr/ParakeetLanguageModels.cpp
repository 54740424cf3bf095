#include "speech/asr/ParakeetLanguageModels.h"

#include "speech/asr/AsrModelsError.h"
#include "speech/asr/internal/VocabularyJson.h"
#include "speech/foundation/AppLogger.h"
#include "speech/foundation/DownloadConfig.h"
#include "speech/foundation/MLModelConfigurationUtils.h"
#include "speech/foundation/ModelHubLoading.h"

#include <fstream>
#include <iterator>

namespace brannowick {

namespace {

bool present(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::exists(p, ec);
}

std::string chosenEncoder(const ParakeetLanguageModelConfig& d, bool useInt8Encoder) {
    if (useInt8Encoder || !d.hasEncoderPrecisions) return d.encoderFileName;
    return d.fp32EncoderFileName.value_or(d.encoderFileName);
}

std::string precisionLabel(const ParakeetLanguageModelConfig& d, bool useInt8Encoder) {
    if (!d.hasEncoderPrecisions) return "default";
    return useInt8Encoder ? "int8" : "fp32";
}

Vocabulary readVocabulary(const ParakeetLanguageModelConfig& d, const std::filesystem::path& folder, const AppLogger& log) {
    const std::filesystem::path file = folder / d.vocabularyFileName;
    if (!present(file)) throw AsrModelsError::modelNotFound("vocab.json", file);
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::filesystem::filesystem_error("cannot read the vocabulary file", file, std::make_error_code(std::errc::io_error));
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    Vocabulary vocabulary;
    if (vocabulary_json::parse(bytes, vocabulary) != vocabulary_json::Outcome::ok)
        throw AsrModelsError::loadingFailed("Failed to parse vocab.json - expected array or dictionary format");
    log.info("Loaded " + d.displayName + " vocabulary with " + std::to_string(vocabulary.size()) + " tokens from " + file.string());
    return vocabulary;
}

} // namespace

void ParakeetLanguageModels::validate(const ParakeetLanguageModelConfig& d) {
    const std::string folder = repoFolderName(d.repo);
    if (folder.empty() || folder == "." || folder == ".." || folder.find('/') != std::string::npos)
        throw AsrModelsError::loadingFailed(d.displayName + " describes the repository folder \"" + folder +
                                            "\", which is not one plain folder name");
}

ParakeetLanguageModels ParakeetLanguageModels::load(const ParakeetLanguageModelConfig& d, const std::filesystem::path& from,
                                                    bool useInt8Encoder, std::optional<ml::ModelConfiguration> configuration,
                                                    const ProgressHandler& progressHandler, std::stop_token stop) {
    validate(d);
    const AppLogger log(d.loggerCategory);
    log.info("Loading " + d.displayName + " models from: " + from.string());
    const ml::ModelConfiguration config = configuration.value_or(defaultConfiguration());
    const std::string encoder = chosenEncoder(d, useInt8Encoder);
    std::vector<std::string> names{d.preprocessorFileName, encoder, d.decoderFileName};
    if (d.jointFileName) names.push_back(*d.jointFileName);
    auto loaded = ModelHub::loadModels(d.repo, names, from.parent_path(), config.computeUnits, std::nullopt, DownloadConfig::defaults(),
                                       progressHandler, stop);
    const auto take = [&](const std::string& name) -> std::shared_ptr<const ml::Model> {
        const auto it = loaded.find(name);
        return it == loaded.end() ? nullptr : it->second;
    };
    ParakeetLanguageModels bundle;
    bundle.preprocessor = take(d.preprocessorFileName);
    bundle.encoder = take(encoder);
    bundle.decoder = take(d.decoderFileName);
    if (!bundle.preprocessor || !bundle.encoder || !bundle.decoder)
        throw AsrModelsError::loadingFailed("Failed to load " + d.displayName + " models (preprocessor, encoder, or decoder missing)");
    if (d.jointFileName) {
        bundle.joint = take(*d.jointFileName);
        if (!bundle.joint) throw AsrModelsError::loadingFailed("Failed to load " + d.displayName + " joint model");
    }
    log.info("Loaded preprocessor, encoder (" + precisionLabel(d, useInt8Encoder) + "), decoder" + (bundle.joint ? ", and joint" : ""));
    bundle.vocabulary = readVocabulary(d, from, log);
    log.info("Successfully loaded " + d.displayName + " models with " + std::to_string(bundle.vocabulary.size()) + " tokens");
    bundle.configuration = config;
    bundle.blankId = d.blankId;
    return bundle;
}

std::filesystem::path ParakeetLanguageModels::download(const ParakeetLanguageModelConfig& d, std::optional<std::filesystem::path> to,
                                                       bool useInt8Encoder, bool downloadBothEncoders, bool force,
                                                       const ProgressHandler& progressHandler, std::stop_token stop) {
    validate(d);
    const AppLogger log(d.loggerCategory);
    const std::filesystem::path target = to.value_or(defaultCacheDirectory(d));
    log.info("Preparing " + d.displayName + " models at: " + target.string());
    if (force) {
        if (present(target)) std::filesystem::remove_all(target);
    } else if (modelsExist(d, target)) {
        log.info(d.displayName + " models already present at: " + target.string());
        return target;
    }
    std::vector<std::string> names{d.preprocessorFileName, d.decoderFileName, chosenEncoder(d, useInt8Encoder)};
    if (d.hasEncoderPrecisions && downloadBothEncoders && d.fp32EncoderFileName)
        names.push_back(useInt8Encoder ? *d.fp32EncoderFileName : d.encoderFileName);
    if (d.jointFileName) names.push_back(*d.jointFileName);
    (void)ModelHub::loadModels(d.repo, names, target.parent_path(), ml::ComputeUnits::cpuAndNeuralEngine, std::nullopt,
                               DownloadConfig::defaults(), progressHandler, stop);
    log.info("Successfully downloaded " + d.displayName + " models");
    return target;
}

ParakeetLanguageModels ParakeetLanguageModels::downloadAndLoad(const ParakeetLanguageModelConfig& d, std::optional<std::filesystem::path> to,
                                                               bool useInt8Encoder, std::optional<ml::ModelConfiguration> configuration,
                                                               const ProgressHandler& progressHandler, std::stop_token stop) {
    const auto folder = download(d, std::move(to), useInt8Encoder, false, false, progressHandler, stop);
    return load(d, folder, useInt8Encoder, std::move(configuration), progressHandler, std::move(stop));
}

bool ParakeetLanguageModels::modelsExist(const ParakeetLanguageModelConfig& d, const std::filesystem::path& at) {
    std::vector<std::string> names{d.preprocessorFileName, d.decoderFileName};
    if (d.hasEncoderPrecisions && d.fp32EncoderFileName) {
        if (!present(at / d.encoderFileName) && !present(at / *d.fp32EncoderFileName)) return false;
    } else {
        names.push_back(d.encoderFileName);
    }
    if (d.jointFileName) names.push_back(*d.jointFileName);
    for (const auto& name : names)
        if (!present(at / name)) return false;
    return present(at / d.vocabularyFileName);
}

std::filesystem::path ParakeetLanguageModels::defaultCacheDirectory(const ParakeetLanguageModelConfig& d) {
    return MLModelConfigurationUtils::defaultModelsDirectory(d.repo);
}

ml::ModelConfiguration ParakeetLanguageModels::defaultConfiguration() { return AsrModels::defaultConfiguration(); }

} // namespace brannowick
