#pragma once
// Progress of a model download and load, as reported to the package's users.
// Plain values; thread-compatible.

#include <functional>
#include <string>

namespace brannowick {

struct DownloadPhase {
  enum class Kind { downloading, compiling, listing };

  Kind kind = Kind::listing;
  int completedFiles = 0;  // downloading only
  int totalFiles = 0;      // downloading only
  std::string modelName;   // compiling only

  static DownloadPhase downloading(int completedFiles, int totalFiles) {
    return {Kind::downloading, completedFiles, totalFiles, {}};
  }
  static DownloadPhase compiling(std::string modelName) {
    return {Kind::compiling, 0, 0, std::move(modelName)};
  }
  static DownloadPhase listing() { return {Kind::listing, 0, 0, {}}; }

  bool operator==(const DownloadPhase&) const = default;
};

struct DownloadProgress {
  double fractionCompleted = 0;  // 0...1 of the whole operation
  DownloadPhase phase;
  bool operator==(const DownloadProgress&) const = default;
};

// Receives progress reports; may be called from any thread.
using ProgressHandler = std::function<void(const DownloadProgress&)>;

}  // namespace brannowick
