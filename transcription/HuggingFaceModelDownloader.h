// Downloads the required items of one model-hub repository snapshot (files,
// and folders with everything below them) into a destination folder, through
// the speech package's hub layer (resume, retries, artifact checks).
//
//   HuggingFaceModelDownloader downloader("Tessermond", "parakeet-realtime-eou-120m-coreml", "main",
//                                         {{"160ms/vocab.json", false}, {"160ms/decoder.mlmodelc", true}});
//   downloader.download(modelsRoot / "parakeet-eou-streaming", onProgress, stop);
//
// Every item path and every listed path must stay inside the destination
// (relative, no "." or ".." segments); anything else is refused before a
// byte is written. Errors: domain "ModelDL" code -6 "Model download
// completed without all required files" when an item is still missing at
// the end, -3 when the transfer timed out or stalled (the hub error
// underneath), -7 for an item path that leaves the destination; other hub
// errors unchanged.
//
// Runs on the caller's thread and blocks; progress (a fraction 0...1 and a
// message) is reported on that thread, thinned to steps of 0.01.
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

namespace zorel {

class HuggingFaceModelDownloader {
 public:
  struct ModelItem {
    std::string path;  // inside the repository, "/"-separated
    bool isFolder = false;
  };
  using Progress = std::function<void(double fraction, const std::string& message)>;

  HuggingFaceModelDownloader(std::string owner, std::string name, std::string revision, std::vector<ModelItem> items);

  void download(const std::filesystem::path& destination, const Progress& progress = {}, std::stop_token stop = {});

  // A relative path of plain segments (no ".", "..", empty or absolute part).
  static bool isContainedPath(const std::string& path);

 private:
  std::string repoId_;
  std::string revision_;
  std::vector<ModelItem> items_;
};

}  // namespace zorel
