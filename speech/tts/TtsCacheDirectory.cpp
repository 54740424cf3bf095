#include "speech/tts/TtsCacheDirectory.h"

#include "speech/foundation/internal/FileUtil.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace brannowick::TtsCacheDirectory {

namespace {
std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return std::filesystem::temp_directory_path();
}
} // namespace

std::filesystem::path path() {
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache) return std::filesystem::path(cache) / "brannowick";
    return homeFolder() / ".cache" / "brannowick";
}

std::filesystem::path ensure() {
    const auto folder = path();
    if (!internal::pathExists(folder)) std::filesystem::create_directories(folder);
    return folder;
}

} // namespace brannowick::TtsCacheDirectory
