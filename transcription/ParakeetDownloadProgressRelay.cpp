#include "transcription/ParakeetDownloadProgressRelay.h"

#include <algorithm>
#include <string>

namespace zorel {

ParakeetDownloadProgressRelay::State ParakeetDownloadProgressRelay::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

std::optional<TranscriptionPreparationState> ParakeetDownloadProgressRelay::next(
    const brannowick::DownloadProgress& progress) {
  using Kind = brannowick::DownloadPhase::Kind;
  std::lock_guard lock(mutex_);
  switch (progress.phase.kind) {
    case Kind::listing:
      if (state_.hasStartedLoading) return std::nullopt;
      return TranscriptionPreparationState::downloading(state_.maximumDownloadProgress, "Checking model files...");
    case Kind::compiling:
      if (state_.hasStartedLoading) return std::nullopt;
      state_.hasStartedLoading = true;
      return TranscriptionPreparationState::loading();
    case Kind::downloading: {
      if (state_.hasStartedLoading) return std::nullopt;
      // A NaN fraction counts as no progress rather than poisoning the maximum.
      const double doubled = progress.fractionCompleted * 2;
      double p = doubled > 0 ? std::min(doubled, 1.0) : 0.0;
      p = std::max(p, state_.maximumDownloadProgress);
      if (!(p >= 1 || p - state_.maximumDownloadProgress >= 0.01)) return std::nullopt;
      state_.maximumDownloadProgress = p;
      const auto& phase = progress.phase;
      std::string message = phase.totalFiles < 1 ? std::string("Downloading model files...")
                                                 : "Downloading model files (" + std::to_string(phase.completedFiles) +
                                                       "/" + std::to_string(phase.totalFiles) + ")";
      return TranscriptionPreparationState::downloading(p, std::move(message));
    }
  }
  return std::nullopt;
}

void ParakeetDownloadProgressRelay::relay(const brannowick::DownloadProgress& progress) {
  auto state = next(progress);
  if (state && handler_) handler_(*state);
}

}  // namespace zorel
