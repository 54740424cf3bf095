#pragma once
// Turns byte counts of a one-file-at-a-time download into DownloadProgress
// reports scaled by the share of the whole range the download occupies.
// Immutable value; reportBytes has no lock and is called by one transfer at a time.

#include "speech/foundation/DownloadProgress.h"

#include <cstdint>

namespace brannowick {

struct ProgressReporter {
  ProgressHandler handler;          // none: nothing is reported
  double downloadPhaseWeight = 1.0;  // every fraction is multiplied by it

  void reportBytes(std::int64_t bytesInCurrentFile, std::int64_t bytesBefore, std::int64_t totalBytes,
                   int filesBefore, int totalFiles) const;
};

}  // namespace brannowick
