#pragma once
// The speech-synthesis cache: "$XDG_CACHE_HOME/brannowick", or
// "~/.cache/brannowick" when XDG_CACHE_HOME is unset or empty.

#include <filesystem>

namespace brannowick::TtsCacheDirectory {

// Creates the folder (with its parents) when nothing exists at the path; an
// existing item of any kind is accepted. Throws std::filesystem::filesystem_error
// when the folder cannot be created. Thread-safe.
std::filesystem::path ensure();

// The path, without touching the disk.
std::filesystem::path path();

} // namespace brannowick::TtsCacheDirectory
