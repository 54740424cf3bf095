#include "speech/tts/chatterbox/ChatterboxNanoModels.h"

#include "speech/foundation/AppLogger.h"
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
    const bool extended = capacity == ChatterboxNanoOutputCapacity::extended;
    const ChatterboxAssets::Engine engine{
        Repo::chatterboxNano, extended ? std::optional<std::string>("extended") : std::nullopt,
        {"T3Nano-Prefill-T512-M1536-fp16.mlmodelc", "T3Nano-Decode-M1536-fp16-stateful.mlmodelc",
         extended ? "FlowMean-N1000-fp16.mlmodelc" : "FlowMean-N500-fp16.mlmodelc",
         extended ? "HiFT-T2000-fp16.mlmodelc" : "HiFT-T1000-fp16.mlmodelc"},
        source(), "Chatterbox Nano assets found in cache at ", "Downloading Chatterbox Nano CoreML assets from HuggingFace\u2026"};
    ChatterboxNanoModels m;
    m.capacity = capacity;
    m.repoDir = ChatterboxAssets::ensurePresent(directory ? *directory : ttsModelsDirectory(), engine, logger(), progress, stop);
    const auto models = ChatterboxAssets::loadModels(m.repoDir, engine.models);
    m.prefill = models[0];
    m.decode = models[1];
    m.flow = models[2];
    m.vocoder = models[3];
    ChatterboxAssets::loadWithOneRefetch(m.repoDir, engine.source, logger(), [&] {
        auto aux = loadAuxAssets(m.repoDir);
        m.tokenizer = aux.tokenizer;
        m.tables = aux.tables;
        m.voice = aux.voice;
    }, stop);
    return m;
}

} // namespace brannowick
