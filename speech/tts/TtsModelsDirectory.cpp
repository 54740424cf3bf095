#include "speech/tts/TtsModelsDirectory.h"

#include "speech/foundation/internal/FileUtil.h"
#include "speech/tts/TtsCacheDirectory.h"

namespace brannowick {

std::filesystem::path ttsModelsDirectory() {
    const auto folder = TtsCacheDirectory::ensure() / "Models";
    if (!internal::pathExists(folder)) std::filesystem::create_directories(folder);
    return folder;
}

} // namespace brannowick
