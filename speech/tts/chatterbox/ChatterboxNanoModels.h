#pragma once
// The loaded Chatterbox Nano engine: prefill, stateful decode, mean-flow and
// HiFT models of one output capacity, with the byte-level tokenizer, tables
// and voice of "chatterbox-nano" under the TTS models folder, fetched from the
// model hub when missing.
//
// Thread-safety: an immutable value once loaded; copies share the models.

#include "speech/foundation/DownloadProgress.h"
#include "speech/foundation/ml/Model.h"
#include "speech/tts/chatterbox/ChatterboxNanoOutputCapacity.h"
#include "speech/tts/chatterbox/ChatterboxNanoTokenizer.h"
#include "speech/tts/chatterbox/ChatterboxTables.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>

namespace brannowick {

struct ChatterboxNanoModels {
    std::shared_ptr<const ml::Model> prefill;
    std::shared_ptr<const ml::Model> decode;
    std::shared_ptr<const ml::Model> flow;
    std::shared_ptr<const ml::Model> vocoder;
    ChatterboxNanoOutputCapacity capacity = ChatterboxNanoOutputCapacity::standard;
    std::shared_ptr<const ChatterboxNanoTokenizer> tokenizer;
    std::shared_ptr<const ChatterboxTables::Nano> tables;
    std::shared_ptr<const ChatterboxTables::Voice> voice;
    std::filesystem::path repoDir;

    static constexpr const char* repoPath = "Tessermond/chatterbox-nano-coreml";

    static ChatterboxNanoModels load(const std::optional<std::filesystem::path>& directory, ChatterboxNanoOutputCapacity capacity,
                                     const ProgressHandler& progress = {}, std::stop_token stop = {});

    struct AuxAssets {
        std::shared_ptr<const ChatterboxNanoTokenizer> tokenizer;
        std::shared_ptr<const ChatterboxTables::Nano> tables;
        std::shared_ptr<const ChatterboxTables::Voice> voice;
    };
    static AuxAssets loadAuxAssets(const std::filesystem::path& repoDir);
    static void fetchAuxAssets(const std::filesystem::path& repoDir, std::stop_token stop = {});
};

} // namespace brannowick
