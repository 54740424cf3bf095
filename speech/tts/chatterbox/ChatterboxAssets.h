#pragma once
// What the two Chatterbox engines share when they load: the presence test of
// the engine folder, the single-file fetch of the auxiliary assets from the
// "main" revision, and the one re-fetch of assets that fail to load.

#include "speech/foundation/AppLogger.h"
#include "speech/foundation/DownloadProgress.h"
#include "speech/foundation/Repo.h"
#include "speech/foundation/ml/Model.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace brannowick::ChatterboxAssets {

struct Source {
    std::string repoPath;     // "Tessermond/chatterbox-nano-coreml"
    std::string description;  // "chatterbox-nano " (put before each path in messages)
    std::vector<std::string> auxiliaryPaths;
};

bool allPresent(const std::filesystem::path& folder, const std::vector<std::string>& paths);

// Fetches each missing auxiliary file with one plain GET and writes it atomically.
// Throws ModelRegistry::Error, AssetDownloader::Error and file errors.
void fetchAuxAssets(const std::filesystem::path& repoDir, const Source& source, const AppLogger& logger,
                    std::stop_token stop = {});

// Runs `load`; when it fails (not offline, not cancelled), logs, deletes the
// auxiliary files, fetches them once more and loads once more.
void loadWithOneRefetch(const std::filesystem::path& repoDir, const Source& source, const AppLogger& logger,
                        const std::function<void()>& load, std::stop_token stop = {});

// Loads a compiled model folder on CPU and GPU.
std::shared_ptr<ml::Model> loadModel(const std::filesystem::path& folder);

// What one engine's load needs to know of its repository.
struct Engine {
    Repo repo;
    std::optional<std::string> variant;     // passed to the hub download
    std::vector<std::string> models;        // compiled model folders, in load order
    Source source;
    std::string cachedMessage;              // logged with the folder when everything is present
    std::string downloadMessage;            // logged before a download
};

// Makes every model and auxiliary file present under base/<repo folder>
// (downloading the models and fetching the auxiliary files when one is
// missing) and loads the models in order. Returns the repository folder.
std::filesystem::path ensurePresent(const std::filesystem::path& base, const Engine& engine, const AppLogger& logger,
                                    const ProgressHandler& progress, std::stop_token stop);
std::vector<std::shared_ptr<const ml::Model>> loadModels(const std::filesystem::path& repoDir, const std::vector<std::string>& names);

} // namespace brannowick::ChatterboxAssets
