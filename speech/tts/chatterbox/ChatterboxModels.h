#pragma once
// The loaded multilingual Chatterbox engine: four compiled models
// (prefill, stateful decode, flow, HiFT vocoder) and the tokenizer, tables and
// voice of "chatterbox-multilingual" under the TTS models folder, fetched from
// the model hub when missing.
//
// Thread-safety: an immutable value once loaded; copies share the models.

#include "speech/foundation/DownloadProgress.h"
#include "speech/foundation/ml/Model.h"
#include "speech/tts/chatterbox/ChatterboxTables.h"
#include "speech/tts/chatterbox/ChatterboxTokenizer.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>

namespace brannowick {

struct ChatterboxModels {
    std::shared_ptr<const ml::Model> prefill;
    std::shared_ptr<const ml::Model> decode;
    std::shared_ptr<const ml::Model> flow;
    std::shared_ptr<const ml::Model> vocoder;
    std::shared_ptr<const ChatterboxTokenizer> tokenizer;
    std::shared_ptr<const ChatterboxTables::Multilingual> tables;
    std::shared_ptr<const ChatterboxTables::Voice> voice;
    std::filesystem::path repoDir;

    static constexpr const char* repoPath = "Tessermond/chatterbox-multilingual-coreml";

    // directory: the models root (none: ttsModelsDirectory()).
    static ChatterboxModels load(const std::optional<std::filesystem::path>& directory = std::nullopt,
                                 const ProgressHandler& progress = {}, std::stop_token stop = {});

    struct AuxAssets {
        std::shared_ptr<const ChatterboxTokenizer> tokenizer;
        std::shared_ptr<const ChatterboxTables::Multilingual> tables;
        std::shared_ptr<const ChatterboxTables::Voice> voice;
    };
    static AuxAssets loadAuxAssets(const std::filesystem::path& repoDir);
    static void fetchAuxAssets(const std::filesystem::path& repoDir, std::stop_token stop = {});
};

} // namespace brannowick
