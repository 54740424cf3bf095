#include "speech/tts/chatterbox/ChatterboxAssets.h"

#include "speech/foundation/AssetDownloader.h"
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

} // namespace brannowick::ChatterboxAssets
