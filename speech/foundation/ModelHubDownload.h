#pragma once
// Repository downloads into the model cache.
//
// download(): the files a model family needs (ModelNames), listed at the
// registry's revision and fetched one at a time with resume and retry; progress
// fills 0...0.5 (model loading fills the rest).
// downloadSubdirectory(): one folder of a repository, several files at once.
//
//   ModelHub::download(Repo::vad, ModelHub::modelsRoot(), std::nullopt, {},
//                      DownloadConfig::defaults(), onProgress, stop);
//
// Runs on the caller's thread. Two calls for the same repository folder must
// not run at once.

#include "speech/foundation/DownloadConfig.h"
#include "speech/foundation/DownloadProgress.h"
#include "speech/foundation/HubSession.h"
#include "speech/foundation/Repo.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace brannowick::ModelHub {

void download(Repo repo, const std::filesystem::path& directory, const std::optional<std::string>& variant,
              const std::set<std::string>& additionalModelNames, const DownloadConfig& config,
              const ProgressHandler& progressHandler = {}, std::stop_token stop = {});

// The required-file filter the repository listing applies.
bool shouldInclude(const std::string& path, bool isDirectory, const std::optional<std::string>& subPath,
                   const std::vector<std::string>& requiredPrefixes);

// Files land at base/<repository path>; shouldSkip (any thread) leaves paths out.
void downloadSubdirectory(Repo repo, const std::string& subdirectory, const std::filesystem::path& base,
                          const DownloadConfig& config, const ProgressHandler& progressHandler = {},
                          const std::function<bool(const std::string&)>& shouldSkip = {},
                          const std::optional<SessionConfiguration>& sessionConfiguration = std::nullopt,
                          std::stop_token stop = {});

}  // namespace brannowick::ModelHub
