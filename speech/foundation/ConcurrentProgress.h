#pragma once
// Progress shared by several file transfers running at once: bytes in flight
// per file, completed files and bytes, and a reported fraction that never goes
// backwards.
//
// Thread-safe: every access to the counters holds the mutex, and the handler is
// called with it held (reports are never concurrent and arrive in order), so
// the handler must not call back into the same aggregate.

#include "speech/foundation/ProgressReporter.h"

#include <cstdint>
#include <map>
#include <mutex>

namespace brannowick {

class ConcurrentProgress {
 public:
  ConcurrentProgress(ProgressReporter reporter, std::int64_t totalBytes, int totalFiles);

  // bytes: running total for that file (not an increment).
  void updateInFlight(int fileIndex, std::int64_t bytes);
  // Returns the number of files completed so far, this one included.
  int completeFile(int fileIndex, std::int64_t bytes);

  std::int64_t totalBytes() const { return totalBytes_; }
  int totalFiles() const { return totalFiles_; }

 private:
  void emit(int completedFiles);  // requires mutex_

  struct Counters {
    std::map<int, std::int64_t> inFlightBytes;
    std::int64_t completedBytes = 0;
    int completedFiles = 0;
    double maxFraction = 0;
  };

  std::mutex mutex_;  // guards state_
  Counters state_;
  const ProgressReporter reporter_;
  const std::int64_t totalBytes_;
  const int totalFiles_;
};

}  // namespace brannowick
