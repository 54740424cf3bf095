#include "speech/foundation/ModelHubLoading.h"

#include "speech/foundation/DownloadError.h"
#include "speech/foundation/HFTreeLister.h"
#include "speech/foundation/ModelHub.h"
#include "speech/foundation/ModelHubDownload.h"
#include "speech/foundation/ModelHubFileDownload.h"
#include "speech/foundation/ModelNames.h"
#include "speech/foundation/ml/ModelLoader.h"
#include "speech/foundation/internal/DownloadLog.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace brannowick::ModelHub {

namespace fs = std::filesystem;

const AppLogger& loadingLogger() { return internal::downloadLogger(); }

namespace {
// The model runtime refused the model itself (an op, a format or a package it
// cannot run), as opposed to a damaged file.
bool isUnsupportedModel(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ml::ModelError& e) {
        return e.kind() == ml::ModelError::Kind::unsupported;
    } catch (...) {
        return false;
    }
}
} // namespace

std::set<std::string> requiredNamesFor(Repo repo, const std::optional<std::string>& variant) {
    const auto names = ModelNames::getRequiredModelNames(repo, variant);
    return std::set<std::string>(names.begin(), names.end());
}

std::string listText(const std::vector<std::string>& names) {
    std::string out = "[";
    for (std::size_t i = 0; i < names.size(); ++i) out += (i ? ", \"" : "\"") + names[i] + "\"";
    return out + "]";
}

LoadedModels prepareModels(Repo repo, const std::vector<std::string>& modelNames, const fs::path& directory,
                           ml::ComputeUnits computeUnits, const std::optional<std::string>& variant,
                           const DownloadConfig& config, const ProgressHandler& progressHandler, std::stop_token stop) {
    const auto& log = loadingLogger();
    SystemInfo::logOnce(log);
    fs::create_directories(directory);

    const fs::path folder = directory / repoFolderName(repo);
    const std::string wanted = revision(repo);
    const auto required = requiredNamesFor(repo, variant);
    std::set<std::string> extra;
    for (const auto& name : modelNames)
        if (!required.count(name)) extra.insert(name);
    std::set<std::string> checked = required;
    checked.insert(extra.begin(), extra.end());

    bool usable = false;
    std::vector<std::string> missing;
    if (revisionMatches(folder, wanted)) {
        missing = missingFiles(checked, folder);
        usable = missing.empty();
    } else {
        missing.assign(checked.begin(), checked.end());  // a set iterates in ascending order
    }
    if (usable) {
        log.info("Found " + repoFolderName(repo) + " locally, no download needed");
        if (progressHandler) progressHandler({0.5, DownloadPhase::downloading(0, 0)});
    } else if (offlineMode()) {
        log.error("Offline mode: required models missing at " + folder.string() + ": " + listText(missing));
        throw DownloadError::modelMissing(repoFolderName(repo), missing);
    } else {
        log.info("Models not found in cache at " + folder.string());
        download(repo, directory, variant, extra, config, progressHandler, stop);
    }

    ml::ModelConfiguration configuration;
    configuration.computeUnits = computeUnits;
    configuration.allowLowPrecisionAccumulationOnGPU = true;
    LoadedModels models;
    const auto n = modelNames.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto& name = modelNames[i];
        const fs::path path = folder / name;
        validateModelBundle(path, name);
        if (progressHandler)
            progressHandler({0.5 + (0.5 * static_cast<double>(i)) / static_cast<double>(n), DownloadPhase::compiling(name)});
        throwIfCancelled(stop);
        const auto started = std::chrono::steady_clock::now();
        auto model = ml::ModelLoader::shared().load(path, configuration);
        const double ms = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() * 1000.0;
        models[name] = std::move(model);
        char elapsed[32];
        std::snprintf(elapsed, sizeof elapsed, "%.2f", ms);
        log.info("Compiled model " + name + " in " + elapsed + " ms :: " + SystemInfo::summary());
    }
    if (progressHandler) progressHandler({1.0, DownloadPhase::compiling("")});
    return models;
}

bool shouldRebuildAfterLoadFailure(const std::exception_ptr& error) {
    const auto& log = loadingLogger();
    const std::string description = describeError(error);
    if (offlineMode()) {
        log.warning("Offline mode: load failed and re-download blocked. " + description);
        return false;
    }
    if (RetryPolicy::isCancellation(error)) {
        log.info("Load cancelled; preserving model cache. " + description);
        return false;
    }
    if (RetryPolicy::isTransient(error)) {
        log.warning("Load failed with transient network error; preserving model cache for resume. " + description);
        return false;
    }
    if (isUnsupportedModel(error)) {
        // Downloading the same files again cannot make them runnable here.
        log.warning("Load failed: the model runtime cannot run this model; preserving model cache. " + description);
        return false;
    }
    log.warning("First load failed: " + description);
    log.info("Deleting cache and re-downloading\u2026");
    return true;
}

LoadedModels loadModels(Repo repo, const std::vector<std::string>& modelNames, const fs::path& directory,
                        ml::ComputeUnits computeUnits, const std::optional<std::string>& variant,
                        const DownloadConfig& config, const ProgressHandler& progressHandler, std::stop_token stop) {
    SystemInfo::logOnce(loadingLogger());
    try {
        return prepareModels(repo, modelNames, directory, computeUnits, variant, config, progressHandler, stop);
    } catch (...) {
        if (!shouldRebuildAfterLoadFailure(std::current_exception())) throw;
    }
    deleteCorruptedCache(directory / repoFolderName(repo));
    try {
        return prepareModels(repo, modelNames, directory, computeUnits, variant, config, progressHandler, stop);
    } catch (...) {
        const auto second = std::current_exception();
        if (!RetryPolicy::isCancellation(second)) {
            auto names = requiredNamesFor(repo, variant);
            names.insert(modelNames.begin(), modelNames.end());
            diagnoseLoadFailure(repo, directory, names, stop);
        }
        throw;
    }
}

void ensureModelsPresent(Repo repo, const fs::path& directory, const std::set<std::string>& requiredFiles,
                         const std::optional<std::string>& variant, const DownloadConfig& config,
                         const ProgressHandler& progressHandler, const std::string& wanted,
                         const std::set<std::string>& downloadNames, std::stop_token stop) {
    const auto& log = loadingLogger();
    const fs::path folder = directory / repoFolderName(repo);
    std::vector<std::string> missing = revisionMatches(folder, wanted)
                                           ? missingOrIncompleteFiles(requiredFiles, folder)
                                           : std::vector<std::string>(requiredFiles.begin(), requiredFiles.end());
    if (missing.empty()) {
        log.info("Found " + repoFolderName(repo) + " locally, no download needed");
        return;
    }
    if (offlineMode()) {
        log.error("Offline mode: required models missing or incomplete at " + folder.string() + ": " + listText(missing));
        throw DownloadError::modelMissing(repoFolderName(repo), missing);
    }
    log.info("Models missing or incomplete in cache at " + folder.string() + ": " + listText(missing));
    download(repo, directory, variant, downloadNames, config, progressHandler, stop);
}

void diagnoseLoadFailure(Repo repo, const fs::path& directory, const std::set<std::string>& requiredFiles,
                         std::stop_token stop) {
    if (offlineMode()) return;
    const auto& log = loadingLogger();
    try {
        const fs::path folder = directory / repoFolderName(repo);
        const auto subPath = repoSubPath(repo);
        std::vector<std::string> expected;
        for (const auto& name : requiredFiles) expected.push_back(subPath ? *subPath + "/" + name : name);
        std::vector<RemoteFile> listed;
        try {
            listed = HFTreeLister::listIncluding(
                repoRemotePath(repo), revision(repo), subPath.value_or(""),
                [&](const std::string& path, bool isDirectory) { return matchesRequiredPath(path, isDirectory, expected); },
                session(), stop);
        } catch (...) {
            log.warning("Load-failure size diagnosis unavailable: " + describeError(std::current_exception()));
            return;
        }
        const auto mismatches = undersizedFiles(listed, folder, subPath);
        if (!mismatches.empty()) {
            std::string joined;
            for (std::size_t i = 0; i < mismatches.size(); ++i) joined += (i ? ", " : "") + mismatches[i];
            log.error("Load still failing and " + std::to_string(mismatches.size()) + " " + repoFolderName(repo) +
                      " file(s) are smaller than their published HuggingFace size \u2014 the cache is truncated; clear it "
                      "(ModelHub.clearCache) and re-download: " + joined);
        } else {
            log.error("Load still failing but all " + std::to_string(listed.size()) + " required " + repoFolderName(repo) +
                      " files match their published HuggingFace sizes \u2014 the download is intact and re-downloading "
                      "cannot fix this. The model likely cannot run on this hardware/OS (see issue #828); try a different "
                      "precision or variant.");
        }
    } catch (...) {
        // The diagnosis only explains a failure; it must never add one.
    }
}

std::string fetchFile(const std::string& url, const std::string& description, int maxAttempts, double minBackoff,
                      std::stop_token stop) {
    if (offlineMode()) throw DownloadError::networkDisabled("fetchFile(" + description + ")");
    HttpRequest request;
    request.url = url;
    request.timeoutSeconds = 1800;
    authorize(request);
    auto result = RetryPolicy::withRetry<DataResult>(
        description, std::max(maxAttempts, 1), loadingLogger(), minBackoff,
        [&](int) { return fetchFileAttempt(description, request, session(), stop); }, stop);
    return std::move(result.body);
}

} // namespace brannowick::ModelHub
