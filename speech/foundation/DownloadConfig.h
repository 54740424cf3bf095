#pragma once
// Limits of one model download. Plain aggregate; thread-compatible.

#include <cstdint>

namespace brannowick {

struct DownloadConfig {
  double timeout = 1800;               // seconds without any data before a request fails
  std::int64_t minStallBytes = 1048576;  // least bytes per stall window; below 1: no watchdog
  double stallWindow = 120;            // seconds; 0 or less: no watchdog
  int maxConcurrentFiles = 4;          // files a sub-folder download fetches at once

  static const DownloadConfig& defaults() {
    static const DownloadConfig value{};
    return value;
  }
  bool operator==(const DownloadConfig&) const = default;
};

}  // namespace brannowick
