#include "speech/tts/chatterbox/ChatterboxNanoModels.h"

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
    static const AppLogger log("ChatterboxNanoModels");
    return log;
}
ChatterboxAssets::Source source() {
    return {ChatterboxNanoModels::repoPath, "chatterbox-nano ", ModelNames::ChatterboxNano::auxiliaryFiles()};
}
} // namespace

ChatterboxNanoModels::AuxAssets ChatterboxNanoModels::loadAuxAssets(const std::filesystem::path& repoDir) {
    auto tokenizer = std::make_shared<const ChatterboxNanoTokenizer>(
        repoDir / "tokenizer" / "vocab.json", repoDir / "tokenizer" / "merges.txt", repoDir / "tokenizer" / "added_tokens.json");
    auto tables = std::make_shared<const ChatterboxTables::Nano>(ChatterboxTables::loadNano(repoDir / "tables" / "tables.safetensors"));
    auto voice = std::make_shared<const ChatterboxTables::Voice>(ChatterboxTables::Voice::load(repoDir / "tables" / "voice-default.safetensors"));
    ChatterboxTables::validateNano(*tables, *voice);
    tokenizer->validateIds(tables->textEmb.rows);
    return {tokenizer, tables, voice};
}

void ChatterboxNanoModels::fetchAuxAssets(const std::filesystem::path& repoDir, std::stop_token stop) {
    ChatterboxAssets::fetchAuxAssets(repoDir, source(), logger(), stop);
}

ChatterboxNanoModels ChatterboxNanoModels::load(const std::optional<std::filesystem::path>& directory,
                                                ChatterboxNanoOutputCapacity capacity, const ProgressHandler& progress,
                                                std::stop_token stop) {
    const auto base = directory ? *directory : ttsModelsDirectory();
    ChatterboxNanoModels m;
    m.capacity = capacity;
    m.repoDir = base / repoFolderName(Repo::chatterboxNano);
    const auto models = ModelNames::ChatterboxNano::requiredModels(capacity);
    std::vector<std::string> required(models.begin(), models.end());
    for (const auto& aux : ModelNames::ChatterboxNano::auxiliaryFiles()) required.push_back(aux);
    if (ChatterboxAssets::allPresent(m.repoDir, required)) {
        logger().info("Chatterbox Nano assets found in cache at " + m.repoDir.string());
    } else {
        logger().info("Downloading Chatterbox Nano CoreML assets from HuggingFace\u2026");
        const std::optional<std::string> variant =
            capacity == ChatterboxNanoOutputCapacity::extended ? std::optional<std::string>("extended") : std::nullopt;
        ModelHub::download(Repo::chatterboxNano, base, variant, {}, DownloadConfig::defaults(), progress, stop);
        fetchAuxAssets(m.repoDir, stop);
    }
    const bool extended = capacity == ChatterboxNanoOutputCapacity::extended;
    m.prefill = ChatterboxAssets::loadModel(m.repoDir / "T3Nano-Prefill-T512-M1536-fp16.mlmodelc");
    m.decode = ChatterboxAssets::loadModel(m.repoDir / "T3Nano-Decode-M1536-fp16-stateful.mlmodelc");
    m.flow = ChatterboxAssets::loadModel(m.repoDir / (extended ? "FlowMean-N1000-fp16.mlmodelc" : "FlowMean-N500-fp16.mlmodelc"));
    m.vocoder = ChatterboxAssets::loadModel(m.repoDir / (extended ? "HiFT-T2000-fp16.mlmodelc" : "HiFT-T1000-fp16.mlmodelc"));
    ChatterboxAssets::loadWithOneRefetch(m.repoDir, source(), logger(), [&] {
        auto aux = loadAuxAssets(m.repoDir);
        m.tokenizer = aux.tokenizer;
        m.tables = aux.tables;
        m.voice = aux.voice;
    }, stop);
    return m;
}

} // namespace brannowick
