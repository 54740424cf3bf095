#pragma once
// File-system helpers shared by the hub code.

#include <filesystem>

namespace brannowick::internal {

// Whether anything (file, folder, dangling link) exists at p; never throws.
inline bool pathExists(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::symlink_status(p, ec).type() != std::filesystem::file_type::not_found && !ec;
}

}  // namespace brannowick::internal
