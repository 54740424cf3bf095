#pragma once
// The English front-end assets the StyleTTS2-style phonemizer needs: the G2P
// word models and the US-English lexicon, both in the "kokoro" folder of the
// models root, fetched from the Kokoro repository when missing.

#include "speech/foundation/DownloadProgress.h"

#include <filesystem>
#include <optional>

namespace brannowick::StyleTTS2ResourceDownloader {

// Makes "G2PEncoder.mlmodelc", "G2PDecoder.mlmodelc" and "g2p_vocab.json"
// present under root/kokoro (root: ttsModelsDirectory() when none).
void ensureG2PAssets(const std::optional<std::filesystem::path>& root = std::nullopt, const ProgressHandler& progress = {});

// Makes "us_lexicon_cache.json" present under root/kokoro and returns that folder.
std::filesystem::path ensureLexiconCache(const std::optional<std::filesystem::path>& root = std::nullopt);

} // namespace brannowick::StyleTTS2ResourceDownloader
