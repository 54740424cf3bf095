#include "speech/tts/chatterbox/ChatterboxAssets.h"

#include "speech/foundation/AssetDownloader.h"
#include "speech/foundation/DownloadConfig.h"
#include "speech/foundation/ModelHubDownload.h"
#include "speech/foundation/ModelHub.h"
#include "speech/foundation/ModelRegistry.h"
#include "speech/foundation/RetryPolicy.h"
#include "speech/foundation/internal/AtomicFile.h"

namespace brannowick::ChatterboxAssets {

bool allPresent(const std::filesystem::path& folder, const std::vector<std::string>& paths) {
    std::error_code ec;
    for (const auto& p : paths)
        if (!std::filesystem::exists(folder / p, ec)) return false;
    return true;
}

void fetchAuxAssets(const std::filesystem::path& repoDir, const Source& source, const AppLogger& logger, std::stop_token stop) {
    for (const auto& path : source.auxiliaryPaths) {
        const auto file = repoDir / path;
        std::error_code ec;
        if (std::filesystem::exists(file, ec)) continue;
        std::filesystem::create_directories(file.parent_path());
        const std::string url = ModelRegistry::fileURL(source.repoPath, path, "main");
        const std::string body = AssetDownloader::fetchData(url, source.description + path, ModelHub::session(), logger, stop);
        internal::writeFileAtomically(file, body);
    }
}

void loadWithOneRefetch(const std::filesystem::path& repoDir, const Source& source, const AppLogger& logger,
                        const std::function<void()>& load, std::stop_token stop) {
    try {
        load();
        return;
    } catch (const std::exception& e) {
        if (ModelHub::offlineMode()) {
            logger.warning(std::string("Offline mode: aux assets failed to load and re-fetch blocked. ") + e.what());
            throw;
        }
        if (RetryPolicy::isCancellation(std::current_exception())) throw;
        logger.warning(std::string("Aux assets failed to load (") + e.what() + "); re-fetching");
    }
    for (const auto& path : source.auxiliaryPaths) {
        std::error_code ec;
        std::filesystem::remove(repoDir / path, ec);
    }
    fetchAuxAssets(repoDir, source, logger, stop);
    load();
}

std::shared_ptr<ml::Model> loadModel(const std::filesystem::path& folder) {
    ml::ModelConfiguration configuration;
    configuration.computeUnits = ml::ComputeUnits::cpuAndGPU;
    return ml::Model::load(folder, configuration);
}

std::filesystem::path ensurePresent(const std::filesystem::path& base, const Engine& engine, const AppLogger& logger,
                                    const ProgressHandler& progress, std::stop_token stop) {
    const auto repoDir = base / repoFolderName(engine.repo);
    std::vector<std::string> required = engine.models;
    required.insert(required.end(), engine.source.auxiliaryPaths.begin(), engine.source.auxiliaryPaths.end());
    if (allPresent(repoDir, required)) {
        logger.info(engine.cachedMessage + repoDir.string());
    } else {
        logger.info(engine.downloadMessage);
        ModelHub::download(engine.repo, base, engine.variant, {}, DownloadConfig::defaults(), progress, stop);
        fetchAuxAssets(repoDir, engine.source, logger, stop);
    }
    return repoDir;
}

std::vector<std::shared_ptr<const ml::Model>> loadModels(const std::filesystem::path& repoDir, const std::vector<std::string>& names) {
    std::vector<std::shared_ptr<const ml::Model>> models;
    for (const auto& name : names) models.push_back(loadModel(repoDir / name));
    return models;
}

} // namespace brannowick::ChatterboxAssets
