#pragma once
// Whole-file replacement: the content goes to a temporary file in the same
// folder, is flushed, then renamed over the destination, so a reader sees the
// old file or the new one, never a mix.

#include <filesystem>
#include <string_view>

namespace brannowick::internal {

// Throws std::filesystem::filesystem_error on failure; the destination is then unchanged.
void writeFileAtomically(const std::filesystem::path& destination, std::string_view content);

}  // namespace brannowick::internal
