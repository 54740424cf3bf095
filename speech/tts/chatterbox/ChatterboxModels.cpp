#include "speech/tts/chatterbox/ChatterboxModels.h"

#include "speech/foundation/AppLogger.h"
#include "speech/foundation/DownloadConfig.h"
#include "speech/foundation/ModelHubDownload.h"
#include "speech/foundation/ModelNames.h"
#include "speech/foundation/Repo.h"
#include "speech/tts/TtsModelsDirectory.h"
#include "speech/tts/chatterbox/ChatterboxAssets.h"

namespace brannowick {

namespace {
const AppLogger& logger() {
    static const AppLogger log("ChatterboxModels");
    return log;
}

ChatterboxAssets::Source source() {
    return {ChatterboxModels::repoPath, "chatterbox ", ModelNames::Chatterbox::auxiliaryFiles()};
}
} // namespace

ChatterboxModels::AuxAssets ChatterboxModels::loadAuxAssets(const std::filesystem::path& repoDir) {
    auto tokenizer = std::make_shared<const ChatterboxTokenizer>(repoDir / "tokenizer" / "grapheme_mtl_merged_expanded_v1.json");
    auto tables = std::make_shared<const ChatterboxTables::Multilingual>(ChatterboxTables::load(repoDir / "tables" / "tables.safetensors"));
    auto voice = std::make_shared<const ChatterboxTables::Voice>(ChatterboxTables::Voice::load(repoDir / "tables" / "voice-default.safetensors"));
    ChatterboxTables::validateMultilingual(*tables, *voice);
    tokenizer->validateIds(tables->textEmb.rows);
    return {tokenizer, tables, voice};
}

void ChatterboxModels::fetchAuxAssets(const std::filesystem::path& repoDir, std::stop_token stop) {
    ChatterboxAssets::fetchAuxAssets(repoDir, source(), logger(), stop);
}

ChatterboxModels ChatterboxModels::load(const std::optional<std::filesystem::path>& directory, const ProgressHandler& progress,
                                        std::stop_token stop) {
    const auto base = directory ? *directory : ttsModelsDirectory();
    ChatterboxModels m;
    m.repoDir = base / repoFolderName(Repo::chatterbox);
    std::vector<std::string> required(ModelNames::Chatterbox::requiredModels().begin(), ModelNames::Chatterbox::requiredModels().end());
    for (const auto& aux : ModelNames::Chatterbox::auxiliaryFiles()) required.push_back(aux);
    if (ChatterboxAssets::allPresent(m.repoDir, required)) {
        logger().info("Chatterbox assets found in cache at " + m.repoDir.string());
    } else {
        logger().info("Downloading Chatterbox Multilingual CoreML assets from HuggingFace\u2026");
        ModelHub::download(Repo::chatterbox, base, std::nullopt, {}, DownloadConfig::defaults(), progress, stop);
        fetchAuxAssets(m.repoDir, stop);
    }
    m.prefill = ChatterboxAssets::loadModel(m.repoDir / "T3-Prefill-T256-M1024-fp16.mlmodelc");
    m.decode = ChatterboxAssets::loadModel(m.repoDir / "T3-Decode-M1024-fp16-stateful.mlmodelc");
    m.flow = ChatterboxAssets::loadModel(m.repoDir / "Flow-N500-fp16.mlmodelc");
    m.vocoder = ChatterboxAssets::loadModel(m.repoDir / "HiFT-T1000-fp16.mlmodelc");
    ChatterboxAssets::loadWithOneRefetch(m.repoDir, source(), logger(), [&] {
        auto aux = loadAuxAssets(m.repoDir);
        m.tokenizer = aux.tokenizer;
        m.tables = aux.tables;
        m.voice = aux.voice;
    }, stop);
    return m;
}

} // namespace brannowick
