#include "speech/tts/inflect/InflectModelStore.h"

#include "speech/foundation/DownloadConfig.h"
#include "speech/foundation/ModelHubDownload.h"
#include "speech/foundation/ModelNames.h"
#include "speech/foundation/Repo.h"
#include "speech/tts/TtsModelsDirectory.h"

namespace brannowick {

namespace InflectResourceDownloader {

std::filesystem::path ensureModels(InflectVariant variant, const std::optional<std::filesystem::path>& root, const ProgressHandler& progress) {
    static const AppLogger logger("InflectResourceDownloader");
    const auto base = root ? *root : ttsModelsDirectory();
    const Repo repo = variant == InflectVariant::nano ? Repo::inflectNano : Repo::inflectMicro;
    const auto folder = base / repoFolderName(repo);
    bool present = true;
    for (const auto& name : ModelNames::Inflect::requiredModels()) {
        std::error_code ec;
        if (!std::filesystem::exists(folder / name, ec)) {
            present = false;
            break;
        }
    }
    const std::string raw(rawValue(variant));
    if (present) {
        logger.info("Inflect " + raw + " models found in cache at " + folder.string());
        return folder;
    }
    logger.info("Downloading Inflect " + raw + " CoreML models from HuggingFace\u2026");
    try {
        ModelHub::download(repo, base, std::nullopt, {}, DownloadConfig::defaults(), progress);
    } catch (const std::exception& e) {
        throw InflectError::downloadFailed(e.what());
    }
    return folder;
}

} // namespace InflectResourceDownloader

InflectModelStore::InflectModelStore(InflectVariant variant, std::optional<std::filesystem::path> directory, ml::ComputeUnits computeUnits)
    : logger_("InflectModelStore"), variant_(variant), directory_(std::move(directory)), computeUnits_(computeUnits) {}

int64_t InflectModelStore::bucketFor(int64_t frames) {
    for (int64_t b : InflectConstants::bucketFrames)
        if (b >= frames) return b;
    throw InflectError::durationOverflow(frames, InflectConstants::maxBucketFrames);
}

std::shared_ptr<const ml::Model> InflectModelStore::loadModel(const std::filesystem::path& folder, const std::string& fileName) const {
    std::error_code ec;
    if (!std::filesystem::exists(folder / fileName, ec)) throw InflectError::modelFileNotFound(fileName);
    ml::ModelConfiguration configuration;
    configuration.computeUnits = computeUnits_;
    try {
        return ml::Model::load(folder / fileName, configuration);
    } catch (const std::exception& e) {
        throw InflectError::corruptedModel(fileName, e.what());
    }
}

void InflectModelStore::loadIfNeeded() {
    {
        std::lock_guard lock(mutex_);
        if (encoderModel_) return;
    }
    const auto folder = InflectResourceDownloader::ensureModels(variant_, directory_);
    {
        std::lock_guard lock(mutex_);
        repoDirectory_ = folder;
    }
    auto encoder = loadModel(folder, "encoder.mlmodelc");
    {
        std::lock_guard lock(mutex_);
        encoderModel_ = std::move(encoder);
    }
    logger_.info("Inflect " + std::string(rawValue(variant_)) + " encoder loaded from " + folder.string());
}

std::shared_ptr<const ml::Model> InflectModelStore::encoder() const {
    std::lock_guard lock(mutex_);
    if (!encoderModel_) throw InflectError::notInitialized();
    return encoderModel_;
}

std::pair<std::shared_ptr<const ml::Model>, int64_t> InflectModelStore::synthesizer(int64_t frames) {
    const int64_t bucket = bucketFor(frames);
    std::lock_guard lock(mutex_);
    if (auto it = bucketModels_.find(bucket); it != bucketModels_.end()) return {it->second, bucket};
    if (!repoDirectory_) throw InflectError::notInitialized();
    auto model = loadModel(*repoDirectory_, ModelNames::Inflect::synthesizerFileName(static_cast<int>(bucket)));
    bucketModels_[bucket] = model;
    logger_.info("Inflect " + std::string(rawValue(variant_)) + " synthesizer bucket f" + std::to_string(bucket) + " loaded");
    return {model, bucket};
}

void InflectModelStore::unload() {
    std::lock_guard lock(mutex_);
    encoderModel_.reset();
    bucketModels_.clear();
}

} // namespace brannowick
