#pragma once
// The common parent of the synthesis engines' downloaded models: "Models"
// inside the TTS cache folder, created when missing.

#include <filesystem>

namespace brannowick {

// Throws std::filesystem::filesystem_error when the folder cannot be created.
std::filesystem::path ttsModelsDirectory();

} // namespace brannowick
