#pragma once
// The on-disk model cache: one folder per repository below the models root,
// the revision marker ".brannowick-revision", completeness checks, directory
// repair, compiled-model checks, corrupt-folder removal and clearing.
//
//   auto folder = ModelHub::modelsRoot() / repoFolderName(Repo::vad);
//   ModelHub::revisionMarker(folder, ModelHub::revision(Repo::vad));
//
// Synchronous, no network. Nothing locks a folder: callers that may touch the
// same repository folder at once must order their calls themselves.

#include "speech/foundation/DomainError.h"
#include "speech/foundation/HFTreeLister.h"
#include "speech/foundation/Repo.h"

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace brannowick::ModelHub {

inline constexpr const char* kRevisionMarkerName = ".brannowick-revision";

// The user's data folder: $XDG_DATA_HOME, else $HOME/.local/share; none when
// neither is known.
std::optional<std::filesystem::path> applicationSupportDirectory();
// <application support>/Brannowick/Models (not created here). Throws
// std::runtime_error when no data folder is known.
std::filesystem::path modelsRoot();

// The revision wanted for a repository (registry override, else the catalogue's).
std::string revision(Repo repo);

// Whether folder's marker names revision ("main" also accepts a folder without marker).
bool revisionMatches(const std::filesystem::path& folder, const std::string& revision);
// Prepares folder for revision: a folder whose marker disagrees is removed and
// recreated; a pinned revision's marker is written atomically. Throws
// std::filesystem::filesystem_error.
void revisionMarker(const std::filesystem::path& folder, const std::string& revision);

// Creates folder with its parents, replacing plain files that stand in the way.
void ensureDirectory(const std::filesystem::path& folder);

// A compiled model check failed (codes kFileNoSuchFileError, kFileReadCorruptFileError).
class ModelBundleError : public DomainError {
 public:
  ModelBundleError(long code, std::filesystem::path path, const std::string& description)
      : DomainError(kFileErrorDomain, code, description), path_(std::move(path)) {}
  const std::filesystem::path& path() const noexcept { return path_; }

 private:
  std::filesystem::path path_;
};

// Throws ModelBundleError unless url is a folder holding "coremldata.bin".
void validateModelBundle(const std::filesystem::path& url, const std::string& name);

// Required names that are absent, or compiled models that fail the check or
// hold a ".partial" file; sorted.
std::vector<std::string> missingOrIncompleteFiles(const std::set<std::string>& required,
                                                  const std::filesystem::path& folder);
// Required names for which nothing exists; sorted.
std::vector<std::string> missingFiles(const std::set<std::string>& required,
                                      const std::filesystem::path& folder);

// Removes folder; failures are logged, never thrown.
void deleteCorruptedCache(const std::filesystem::path& folder);

// "relative (local/hub bytes)" for each hub file longer than its local copy; sorted.
std::vector<std::string> undersizedFiles(const std::vector<RemoteFile>& hubFiles,
                                         const std::filesystem::path& folder,
                                         const std::optional<std::string>& subPath);

bool matchesRequiredPath(const std::string& path, bool isDirectory,
                         const std::vector<std::string>& requiredPaths);
bool isUnlistedPlainFile(const std::string& name, const std::set<std::string>& listedNames);

// Removes root/<folder name>; errors ignored.
void clearCache(Repo repo, const std::filesystem::path& modelsRoot);
// Removes the models root and the older ~/.cache/brannowick; errors ignored.
void clearAllCaches();

}  // namespace brannowick::ModelHub
