#include "speech/tts/styletts2/StyleTTS2ResourceDownloader.h"

#include "speech/foundation/AppLogger.h"
#include "speech/foundation/AssetDownloader.h"
#include "speech/foundation/DownloadConfig.h"
#include "speech/foundation/ModelHub.h"
#include "speech/foundation/ModelHubDownload.h"
#include "speech/foundation/ModelNames.h"
#include "speech/foundation/ModelRegistry.h"
#include "speech/foundation/Repo.h"
#include "speech/tts/TtsModelsDirectory.h"

namespace brannowick::StyleTTS2ResourceDownloader {

namespace {
const AppLogger& logger() {
    static const AppLogger log("StyleTTS2ResourceDownloader");
    return log;
}
} // namespace

void ensureG2PAssets(const std::optional<std::filesystem::path>& root, const ProgressHandler& progress) {
    const auto base = root ? *root : ttsModelsDirectory();
    const auto folder = base / repoFolderName(Repo::kokoro);
    for (const auto& name : ModelNames::G2P::requiredModels()) {
        std::error_code ec;
        if (std::filesystem::exists(folder / name, ec)) continue;
        logger().info("Downloading kokoro G2P CoreML assets (g2p-only variant) from HuggingFace\u2026");
        ModelHub::download(Repo::kokoro, base, std::nullopt, {}, DownloadConfig::defaults(), progress);
        return;
    }
}

std::filesystem::path ensureLexiconCache(const std::optional<std::filesystem::path>& root) {
    const auto folder = (root ? *root : ttsModelsDirectory()) / repoFolderName(Repo::kokoro);
    std::filesystem::create_directories(folder);
    AssetDownloader::Descriptor descriptor;
    descriptor.description = "us_lexicon_cache.json";
    descriptor.remoteURL = ModelRegistry::fileURL(repoRemotePath(Repo::kokoro), "us_lexicon_cache.json", "main");
    descriptor.destinationURL = folder / "us_lexicon_cache.json";
    descriptor.skipIfExists = true;
    descriptor.transferMode = AssetDownloader::DataMode{&AssetDownloader::writeAtomically};
    AssetDownloader::download(descriptor, ModelHub::session(), logger());
    return folder;
}

} // namespace brannowick::StyleTTS2ResourceDownloader
