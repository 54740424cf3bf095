#include "speech/foundation/ModelHubDownload.h"

#include "speech/foundation/AppLogger.h"
#include "speech/foundation/Cancellation.h"
#include "speech/foundation/ConcurrentProgress.h"
#include "speech/foundation/DownloadError.h"
#include "speech/foundation/HFTreeLister.h"
#include "speech/foundation/ModelHub.h"
#include "speech/foundation/ModelHubCache.h"
#include "speech/foundation/ModelHubFileDownload.h"
#include "speech/foundation/ModelNames.h"
#include "speech/foundation/ModelRegistry.h"
#include "speech/foundation/ProgressReporter.h"
#include "speech/foundation/RetryPolicy.h"
#include "speech/foundation/internal/FileUtil.h"
#include "speech/foundation/internal/DownloadLog.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <limits>
#include <mutex>
#include <thread>

namespace brannowick::ModelHub {
namespace fs = std::filesystem;
namespace {

using internal::downloadLogger;

bool startsWith(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }
bool endsWith(const std::string& s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
bool contains(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

std::string lastComponent(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The destination of a listed path below folder; refuses one that would leave it.
fs::path destinationInside(const fs::path& folder, const std::string& relative) {
  const fs::path base = folder.lexically_normal();
  const fs::path target = (folder / relative).lexically_normal();
  const auto rel = target.lexically_relative(base);
  if (relative.empty() || rel.empty() || *rel.begin() == ".." || rel.is_absolute())
    throw DownloadError::invalidArtifact(relative, "listed path leaves the model folder");
  return target;
}

std::int64_t sumOfSizes(const std::vector<RemoteFile>& files) {
  std::int64_t total = 0;
  for (const auto& f : files) {
    const std::int64_t size = std::max<std::int64_t>(f.size, 0);
    total = size > std::numeric_limits<std::int64_t>::max() - total ? std::numeric_limits<std::int64_t>::max()
                                                                     : total + size;
  }
  return total;
}

}  // namespace

bool shouldInclude(const std::string& path, bool isDirectory, const std::optional<std::string>& subPath,
                   const std::vector<std::string>& requiredPrefixes) {
  const bool insideBundle = endsWith(path, ".mlmodelc") || endsWith(path, ".mlpackage") ||
                            contains(path, ".mlmodelc/") || contains(path, ".mlpackage/");
  const bool matches = requiredPrefixes.empty() ||
                       std::any_of(requiredPrefixes.begin(), requiredPrefixes.end(),
                                   [&](const std::string& p) { return startsWith(path, p); });
  const bool ancestor = std::any_of(requiredPrefixes.begin(), requiredPrefixes.end(),
                                    [&](const std::string& p) { return startsWith(p, path + "/"); });
  if (!isDirectory) {
    if (!subPath) {
      return matches ||
             std::find(requiredPrefixes.begin(), requiredPrefixes.end(), path + "/") != requiredPrefixes.end() ||
             endsWith(path, ".json") || endsWith(path, ".txt");
    }
    if (!startsWith(path, *subPath + "/")) return false;
    if (insideBundle) return matches;
    return matches || endsWith(path, ".json") || endsWith(path, ".model") || endsWith(path, ".bin");
  }
  if (!subPath) return matches || ancestor;
  if (insideBundle && !requiredPrefixes.empty()) {
    const std::string withSlash = path + "/";
    return std::any_of(requiredPrefixes.begin(), requiredPrefixes.end(),
                       [&](const std::string& p) { return startsWith(withSlash, p); }) ||
           ancestor;
  }
  return path == *subPath || startsWith(path, *subPath + "/") ||
         (!requiredPrefixes.empty() && (matches || ancestor));
}

void download(Repo repo, const fs::path& directory, const std::optional<std::string>& variant,
              const std::set<std::string>& additionalModelNames, const DownloadConfig& config,
              const ProgressHandler& progressHandler, std::stop_token stop) {
  const std::string folderName = repoFolderName(repo);
  if (offlineMode()) throw DownloadError::networkDisabled("download(" + folderName + ")");
  downloadLogger().info("Downloading " + folderName + " from HuggingFace...");

  const fs::path repoFolder = directory / folderName;
  const std::string repoId = repoRemotePath(repo);
  const std::string rev = revision(repo);
  const auto subPath = repoSubPath(repo);
  std::set<std::string> required = ModelNames::getRequiredModelNames(repo, variant);
  required.insert(additionalModelNames.begin(), additionalModelNames.end());
  std::vector<std::string> prefixes;
  for (const auto& name : required) prefixes.push_back(subPath ? *subPath + "/" + name + "/" : name + "/");

  if (progressHandler) progressHandler(DownloadProgress{0.0, DownloadPhase::listing()});
  const HubSession& hub = session();
  std::vector<RemoteFile> files =
      HFTreeLister::listRequired(repoId, rev, subPath.value_or(""), subPath, prefixes, hub, stop);

  if (subPath) {
    std::set<std::string> listed;
    for (const auto& f : files) listed.insert(lastComponent(f.path));
    std::set<std::string> auxiliary;
    for (const auto& name : required)
      if (isUnlistedPlainFile(name, listed)) auxiliary.insert(name);
    if (!auxiliary.empty()) {
      auto rootFiles = HFTreeLister::listFileNames(repoId, rev, "", auxiliary, hub, stop);
      files.insert(files.end(), rootFiles.begin(), rootFiles.end());
    }
  }

  revisionMarker(repoFolder, rev);
  downloadLogger().info("Found " + std::to_string(files.size()) + " files to download");
  const std::int64_t totalBytes = sumOfSizes(files);
  std::int64_t bytesDone = 0;
  const int count = static_cast<int>(files.size());
  const ProgressReporter reporter{progressHandler, 0.5};

  for (int i = 0; i < count; ++i) {
    throwIfCancelled(stop);
    const RemoteFile& file = files[static_cast<size_t>(i)];
    std::string relative = file.path;
    if (subPath && startsWith(relative, *subPath + "/")) relative = relative.substr(subPath->size() + 1);
    const fs::path destination = destinationInside(repoFolder, relative);
    const std::int64_t size = std::max<std::int64_t>(file.size, 0);
    if (internal::pathExists(destination)) {
      bytesDone += size;
      continue;
    }
    ensureDirectory(destination.parent_path());
    if (file.size == 0) {
      std::ofstream(destination, std::ios::binary);
      continue;
    }
    const HttpRequest request = fileRequest(file.path, repoId, rev, config.timeout);
    const fs::path partialFile = fs::path(destination.string() + ".partial");
    const fs::path validatorFile = fs::path(partialFile.string() + ".etag");
    ByteProgressHandler onBytes;
    if (progressHandler) {
      onBytes = [&reporter, bytesDone, totalBytes, i, count](std::int64_t written, std::int64_t) {
        reporter.reportBytes(written, bytesDone, totalBytes, i, count);
      };
    }
    const fs::path completed = RetryPolicy::withRetry<fs::path>(
        file.path, 4, downloadLogger(), 1.0,
        [&](int attempt) {
          return downloadAttempt(attempt, file.path, request, partialFile, validatorFile, file.size, config,
                                 std::nullopt, onBytes, stop);
        },
        stop);
    std::error_code ec;
    if (internal::pathExists(destination)) fs::remove_all(destination, ec);
    fs::rename(completed, destination);
    bytesDone += size;
    const int k = i + 1;
    if (k % 10 == 0 || i == count - 1)
      downloadLogger().info("Downloaded " + std::to_string(k) + "/" + std::to_string(count) + " files");
    if (progressHandler) {
      const double fraction = totalBytes < 1 ? static_cast<double>(k) / count
                                             : static_cast<double>(bytesDone) / static_cast<double>(totalBytes);
      progressHandler(DownloadProgress{0.5 * std::min(fraction, 1.0), DownloadPhase::downloading(k, count)});
    }
  }

  const auto missing = missingFiles(required, repoFolder);
  if (missing.empty()) {
    downloadLogger().info("Downloaded all required models for " + folderName);
    return;
  }
  throw DownloadError::modelNotFound(missing.front());
}

void downloadSubdirectory(Repo repo, const std::string& subdirectory, const fs::path& base,
                          const DownloadConfig& config, const ProgressHandler& progressHandler,
                          const std::function<bool(const std::string&)>& shouldSkip,
                          const std::optional<SessionConfiguration>& sessionConfiguration, std::stop_token stop) {
  const std::string folderName = repoFolderName(repo);
  if (offlineMode()) throw DownloadError::networkDisabled("download(" + folderName + "/" + subdirectory + ")");
  std::optional<HubSession> own;
  if (sessionConfiguration) own.emplace(*sessionConfiguration);
  const HubSession& transport = own ? *own : session();

  if (progressHandler) progressHandler(DownloadProgress{0.0, DownloadPhase::listing()});
  const std::string rev = revision(repo);
  const std::string repoId = repoRemotePath(repo);
  const auto files = HFTreeLister::listExcluding(repoId, rev, subdirectory, shouldSkip, transport, stop);
  const fs::path destination = subdirectory.empty() ? base : base / subdirectory;
  revisionMarker(destination, rev);
  downloadLogger().info("Found " + std::to_string(files.size()) + " files in " + subdirectory);
  const std::int64_t totalBytes = sumOfSizes(files);
  const int count = static_cast<int>(files.size());
  if (progressHandler)
    progressHandler(DownloadProgress{count == 0 ? 1.0 : 0.0, DownloadPhase::downloading(0, count)});
  ConcurrentProgress progress(ProgressReporter{progressHandler, 1.0}, totalBytes, count);

  // A window of workers takes the files in list order; the first failure stops
  // the others (their transfers see the stop) and is the call's error.
  const int window = std::max(1, config.maxConcurrentFiles);
  std::stop_source group;
  std::stop_callback forward(stop, [&group] { group.request_stop(); });
  std::atomic<int> nextIndex{0};
  std::mutex errorMutex;  // guards firstError
  std::exception_ptr firstError;

  auto job = [&](int index) {
    const RemoteFile& file = files[static_cast<size_t>(index)];
    const fs::path fileDestination = destinationInside(base, file.path);
    FileDownloadOptions options;
    options.sessionConfiguration = sessionConfiguration;
    options.stop = group.get_token();
    if (file.size > 0 && progressHandler)
      options.progress = [&progress, index](std::int64_t written, std::int64_t) {
        progress.updateInFlight(index, written);
      };
    const auto outcome = downloadFile(file.path, file.size, repoId, rev, fileDestination, config, options);
    const int completed = progress.completeFile(index, file.size);
    if (outcome != FileDownloadOutcome::alreadyPresent && (completed % 5 == 0 || completed == count))
      downloadLogger().info("Downloaded " + std::to_string(completed) + "/" + std::to_string(count) + " " + subdirectory +
                    " files");
  };
  auto worker = [&] {
    while (!group.stop_requested()) {
      const int index = nextIndex.fetch_add(1);
      if (index >= count) return;
      try {
        job(index);
      } catch (...) {
        std::lock_guard lock(errorMutex);
        if (!firstError) firstError = std::current_exception();
        group.request_stop();
        return;
      }
    }
  };
  {
    std::vector<std::jthread> workers;
    for (int w = 0; w < std::min(window, count); ++w) workers.emplace_back(worker);
  }
  if (firstError) std::rethrow_exception(firstError);
  throwIfCancelled(stop);
  downloadLogger().info("Downloaded " + subdirectory + " from " + folderName);
}

}  // namespace brannowick::ModelHub
