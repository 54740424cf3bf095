#pragma once
// Finds the package's resource folder "Brannowick_Brannowick.bundle", once per
// process: beside the application's resources (<exe dir>/../share/brannowick),
// beside the code, or in the application's own folder. A missing bundle is an
// error at the first use, not a stop of the process.
//
// Thread-safe.

#include <filesystem>
#include <stdexcept>
#include <vector>

namespace brannowick::PackageResources {

inline constexpr const char* kBundleName = "Brannowick_Brannowick.bundle";

class MissingBundleError : public std::runtime_error {
 public:
  MissingBundleError() : std::runtime_error("unable to find bundle named Brannowick_Brannowick") {}
};

// The candidate folders, in search order.
std::vector<std::filesystem::path> candidateFolders();
// The bundle folder; throws MissingBundleError when none of the candidates holds it.
std::filesystem::path bundle();

}  // namespace brannowick::PackageResources
