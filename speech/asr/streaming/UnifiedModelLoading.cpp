#include "speech/asr/streaming/UnifiedModelLoading.h"

#include "speech/foundation/ModelHubCache.h"
#include "speech/foundation/ModelHubLoading.h"
#include "speech/foundation/ModelNames.h"

namespace brannowick {

void UnifiedModelSet::release() {
    encoder.reset();
    decoder.reset();
    jointDecision.reset();
    rnntDecoder.reset();
    tokenizer.reset();
    swiftMel.reset();
}

namespace UnifiedModelLoading {

namespace {
constexpr const char* kDecoderFile = "parakeet_unified_decoder.mlmodelc";
constexpr const char* kJointFile = "parakeet_unified_joint_decision_single_step.mlmodelc";
} // namespace

std::string encoderFile(Kind kind, UnifiedEncoderPrecision precision, const UnifiedConfig& config) {
    switch (kind) {
    case Kind::streaming: return ModelNames::ParakeetUnified::encoderFileName(precision, config.contextSuffix());
    case Kind::offline: return ModelNames::ParakeetUnified::offlineEncoderFileName(precision);
    }
    return {};
}

std::optional<std::string> downloadVariant(Kind kind, UnifiedEncoderPrecision precision) {
    const bool fp16 = precision == UnifiedEncoderPrecision::fp16;
    switch (kind) {
    case Kind::streaming: return fp16 ? std::optional<std::string>("fp16") : std::nullopt;
    case Kind::offline: return fp16 ? "offline-fp16" : "offline";
    }
    return std::nullopt;
}

ml::ModelConfiguration encoderConfiguration(UnifiedEncoderPrecision precision, const ml::ModelConfiguration& configuration) {
    if (precision == UnifiedEncoderPrecision::int8 && configuration.computeUnits == ml::ComputeUnits::all) {
        ml::ModelConfiguration neural;
        neural.computeUnits = ml::ComputeUnits::cpuAndNeuralEngine;
        return neural;
    }
    return configuration;
}

ml::ModelConfiguration defaultConfiguration() {
    ml::ModelConfiguration configuration;
    configuration.computeUnits = ml::ComputeUnits::cpuAndNeuralEngine;
    configuration.allowLowPrecisionAccumulationOnGPU = true;
    return configuration;
}

void loadFromFolder(UnifiedModelSet& set, const std::filesystem::path& folder, Kind kind, const UnifiedConfig& config,
                    UnifiedEncoderPrecision precision, const ml::ModelConfiguration& configuration, const AppLogger& logger) {
    const bool streaming = kind == Kind::streaming;
    logger.info(std::string(streaming ? "Loading Parakeet Unified CoreML models from " : "Loading Parakeet Unified offline CoreML models from ") +
                folder.string() + "...");
    ml::ModelConfiguration cpuOnly;
    cpuOnly.computeUnits = ml::ComputeUnits::cpuOnly;
    try {
        set.encoder = ml::Model::load(folder / encoderFile(kind, precision, config), encoderConfiguration(precision, configuration));
    } catch (const std::exception& e) {
        if (precision == UnifiedEncoderPrecision::int8)
            logger.error(std::string("int8 unified encoder failed to load. On some A-series chips (A16 verified) it cannot build an execution "
                                     "plan on any compute unit even from an intact download — retry with encoderPrecision: .fp16 (issue "
                                     "#828). Underlying error: ") +
                         e.what());
        throw;
    }
    set.decoder = ml::Model::load(folder / kDecoderFile, cpuOnly);
    set.jointDecision = ml::Model::load(folder / kJointFile, cpuOnly);
    set.tokenizer.emplace(folder / "vocab.json");
    set.rnntDecoder = std::make_unique<UnifiedRnntDecoder>(set.decoder, set.jointDecision, config);
    set.swiftMel.emplace(config.melFeatures, streaming ? config.windowSamples() : config.sampleRate * 15);
    logger.info(streaming ? "Parakeet Unified models loaded (latency " + std::to_string(config.latencyMs()) + "ms)."
                          : std::string("Parakeet Unified offline models loaded (15 s window, 2 s overlap)."));
}

void download(const std::optional<std::filesystem::path>& baseFolder, Kind kind, const UnifiedConfig& config,
              UnifiedEncoderPrecision precision, const ProgressHandler& progressHandler,
              const std::function<void(const std::filesystem::path&)>& load, std::stop_token stop) {
    const std::filesystem::path base = baseFolder ? *baseFolder : ModelHub::modelsRoot();
    const std::filesystem::path folder = base / repoFolderName(Repo::parakeetUnified);
    const std::set<std::string> required{encoderFile(kind, precision, config), kDecoderFile, kJointFile, "vocab.json"};
    ModelHub::loadWithRecovery(Repo::parakeetUnified, base, required, downloadVariant(kind, precision), DownloadConfig{1800, 1048576, 120, 4},
                               progressHandler, [&] { load(folder); }, stop);
}

std::shared_ptr<VocabularyBoostingSession> makeBoosting(const CustomVocabularyContext& vocabulary, const CtcModels& ctcModels,
                                                        const std::optional<VocabularyRescorer::Config>& config,
                                                        VocabularyBoostingSession::Factory factory, const AppLogger& logger) {
    auto session = (factory ? factory : &VocabularyBoostingSession::make)(vocabulary, ctcModels, config.value_or(VocabularyRescorer::Config::defaults()));
    logger.info("Vocabulary boosting configured with " + std::to_string(vocabulary.terms.size()) + " terms");
    return session;
}

} // namespace UnifiedModelLoading
} // namespace brannowick
