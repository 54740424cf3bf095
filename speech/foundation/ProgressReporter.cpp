#include "speech/foundation/ProgressReporter.h"

#include "speech/foundation/ConcurrentProgress.h"

#include <algorithm>

namespace brannowick {

void ProgressReporter::reportBytes(std::int64_t bytesInCurrentFile, std::int64_t bytesBefore, std::int64_t totalBytes,
                                   int filesBefore, int totalFiles) const {
  const std::int64_t done = bytesBefore + bytesInCurrentFile;
  if (totalBytes < 1) return;
  const double fraction =
      totalFiles < 1 ? 1.0 : std::min(static_cast<double>(done) / static_cast<double>(totalBytes), 1.0);
  if (handler)
    handler(DownloadProgress{downloadPhaseWeight * fraction, DownloadPhase::downloading(filesBefore, totalFiles)});
}

ConcurrentProgress::ConcurrentProgress(ProgressReporter reporter, std::int64_t totalBytes, int totalFiles)
    : reporter_(std::move(reporter)), totalBytes_(totalBytes), totalFiles_(totalFiles) {}

void ConcurrentProgress::updateInFlight(int fileIndex, std::int64_t bytes) {
  if (totalBytes_ < 1) return;
  std::lock_guard lock(mutex_);
  state_.inFlightBytes[fileIndex] = bytes;
  emit(state_.completedFiles);
}

int ConcurrentProgress::completeFile(int fileIndex, std::int64_t bytes) {
  std::lock_guard lock(mutex_);
  state_.inFlightBytes.erase(fileIndex);
  state_.completedBytes += std::max<std::int64_t>(bytes, 0);
  state_.completedFiles += 1;
  emit(state_.completedFiles);
  return state_.completedFiles;
}

void ConcurrentProgress::emit(int completedFiles) {
  std::int64_t inFlight = 0;
  for (const auto& [index, bytes] : state_.inFlightBytes) inFlight += bytes;
  const std::int64_t done = state_.completedBytes + inFlight;
  double fraction = 1.0;
  if (totalFiles_ >= 1) {
    fraction = totalBytes_ < 1
                   ? std::min(static_cast<double>(completedFiles) / totalFiles_, 1.0)
                   : std::min(static_cast<double>(done) / static_cast<double>(totalBytes_), 1.0);
  }
  const double candidate = reporter_.downloadPhaseWeight * fraction;
  if (state_.maxFraction <= candidate) state_.maxFraction = candidate;
  if (reporter_.handler)
    reporter_.handler(DownloadProgress{state_.maxFraction, DownloadPhase::downloading(completedFiles, totalFiles_)});
}

}  // namespace brannowick
