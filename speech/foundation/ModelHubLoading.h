#pragma once
// Making a model family's compiled models ready: check the cache (revision
// marker and files), download what is missing, load each model through the
// model loader, and recover once from a failed load by deleting the
// repository folder and downloading it again. Also the size diagnosis logged
// after a load keeps failing, and an authorised single-file fetch.
//
//   auto models = ModelHub::loadModels(Repo::fsmnVad, {"FsmnVad.mlmodelc"}, ModelHub::modelsRoot(),
//                                      ml::ComputeUnits::cpuOnly, std::nullopt, DownloadConfig::defaults());
//
//   auto bundle = ModelHub::loadWithRecovery<MyModels>(Repo::vad, root, {"vad.mlmodelc"}, std::nullopt,
//       DownloadConfig::defaults(), {}, [&] { return MyModels::open(root / repoFolderName(Repo::vad)); });
//
// Load rule: offline mode, cancellation, transient network errors and a model
// the runtime cannot run (ModelError unsupported) never
// delete the cache, so a later call can resume; any other first failure
// deletes the repository folder, downloads it again and loads once more.
//
// Runs on the caller's thread. Nothing locks a repository folder: callers that
// may load the same repository at once must serialise those calls.

#include "speech/foundation/AppLogger.h"
#include "speech/foundation/DownloadConfig.h"
#include "speech/foundation/DownloadProgress.h"
#include "speech/foundation/ModelHubCache.h"
#include "speech/foundation/Repo.h"
#include "speech/foundation/RetryPolicy.h"
#include "speech/foundation/SystemInfo.h"
#include "speech/foundation/ml/Model.h"

#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace brannowick::ModelHub {

using LoadedModels = std::map<std::string, std::shared_ptr<ml::Model>>;

// The "DownloadUtils" logger these operations write to.
const AppLogger& loadingLogger();

// One attempt: cache check, download when needed, then each model of
// `modelNames` (in order) loaded with `computeUnits`. Progress: 0.5 for a
// usable cache (or the download's 0...0.5), one report per model from 0.5,
// then 1.0. Never retries or deletes anything.
LoadedModels prepareModels(Repo repo, const std::vector<std::string>& modelNames, const std::filesystem::path& directory,
                           ml::ComputeUnits computeUnits, const std::optional<std::string>& variant,
                           const DownloadConfig& config, const ProgressHandler& progressHandler = {},
                           std::stop_token stop = {});

// prepareModels with the load rule's one recovery round.
LoadedModels loadModels(Repo repo, const std::vector<std::string>& modelNames, const std::filesystem::path& directory,
                        ml::ComputeUnits computeUnits, const std::optional<std::string>& variant,
                        const DownloadConfig& config, const ProgressHandler& progressHandler = {},
                        std::stop_token stop = {});

// Makes sure `requiredFiles` are present and complete in the repository
// folder at `revision`, downloading `downloadNames` when not. Throws
// DownloadError::modelMissing in offline mode, or the download's error.
void ensureModelsPresent(Repo repo, const std::filesystem::path& directory, const std::set<std::string>& requiredFiles,
                         const std::optional<std::string>& variant, const DownloadConfig& config,
                         const ProgressHandler& progressHandler, const std::string& revision,
                         const std::set<std::string>& downloadNames, std::stop_token stop = {});

// Applies the load rule to a first load failure and logs its line: true means
// delete the cache and try once more.
bool shouldRebuildAfterLoadFailure(const std::exception_ptr& error);

// Compares local sizes with the hub's listing and logs one error line saying
// whether the cache is truncated or intact. Never throws; silent offline.
void diagnoseLoadFailure(Repo repo, const std::filesystem::path& directory, const std::set<std::string>& requiredFiles,
                         std::stop_token stop = {});

// GET of one URL into memory with the hub's token, the response checks and
// retries of transient errors after minBackoff x 2^(attempt-1) seconds.
// Throws DownloadError::networkDisabled in offline mode.
std::string fetchFile(const std::string& url, const std::string& description, int maxAttempts, double minBackoff,
                      std::stop_token stop = {});

// The family's required file names for the download (ModelNames).
std::set<std::string> requiredNamesFor(Repo repo, const std::optional<std::string>& variant);

// ["a", "b"]: names in order, quoted, comma separated.
std::string listText(const std::vector<std::string>& names);

template <class Load>
auto loadWithRecovery(Repo repo, const std::filesystem::path& directory, const std::set<std::string>& requiredFiles,
                      const std::optional<std::string>& variant, const DownloadConfig& config,
                      const ProgressHandler& progressHandler, Load&& load, std::stop_token stop = {}) -> decltype(load()) {
    SystemInfo::logOnce(loadingLogger());
    const std::string wanted = revision(repo);
    std::set<std::string> downloadNames = requiredFiles;
    const auto family = requiredNamesFor(repo, variant);
    downloadNames.insert(family.begin(), family.end());
    ensureModelsPresent(repo, directory, requiredFiles, variant, config, progressHandler, wanted, downloadNames, stop);
    try {
        return load();
    } catch (...) {
        const auto first = std::current_exception();
        if (!shouldRebuildAfterLoadFailure(first)) throw;
    }
    deleteCorruptedCache(directory / repoFolderName(repo));
    ensureModelsPresent(repo, directory, requiredFiles, variant, config, progressHandler, wanted, downloadNames, stop);
    try {
        return load();
    } catch (...) {
        const auto second = std::current_exception();
        if (!RetryPolicy::isCancellation(second)) diagnoseLoadFailure(repo, directory, requiredFiles, stop);
        throw;
    }
}

} // namespace brannowick::ModelHub
