#include "speech/tts/chatterbox/ChatterboxModels.h"

#include "speech/foundation/AppLogger.h"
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
    const ChatterboxAssets::Engine engine{
        Repo::chatterbox, std::nullopt,
        {"T3-Prefill-T256-M1024-fp16.mlmodelc", "T3-Decode-M1024-fp16-stateful.mlmodelc", "Flow-N500-fp16.mlmodelc", "HiFT-T1000-fp16.mlmodelc"},
        source(), "Chatterbox assets found in cache at ", "Downloading Chatterbox Multilingual CoreML assets from HuggingFace\u2026"};
    ChatterboxModels m;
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
