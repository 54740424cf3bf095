// Turns the speech package's model-download progress into the preparation
// states an adapter hands its caller: the download fraction doubled (the
// package's download fills 0...0.5) and clamped, never going backwards,
// reports moving it by less than 0.01 dropped, and `loading` once the package
// starts compiling, after which nothing more is reported.
//
//   auto relay = std::make_shared<ParakeetDownloadProgressRelay>(progress);
//   download(..., [relay](const brannowick::DownloadProgress& p) { relay->relay(p); });
//
// Thread-safe: relay() may be called from any thread; the handler runs on the
// reporting thread, after the lock is released.
#pragma once

#include <mutex>
#include <optional>

#include "speech/foundation/DownloadProgress.h"
#include "transcription/records/TranscriptionPreparationState.h"

namespace zorel {

class ParakeetDownloadProgressRelay {
 public:
  struct State {
    double maximumDownloadProgress = 0;  // highest progress reported, 0...1
    bool hasStartedLoading = false;      // set by the first compile report, never cleared
  };

  explicit ParakeetDownloadProgressRelay(PreparationProgressHandler handler = {}) : handler_(std::move(handler)) {}

  void relay(const brannowick::DownloadProgress& progress);

  State state() const;

 private:
  std::optional<TranscriptionPreparationState> next(const brannowick::DownloadProgress& progress);

  mutable std::mutex mutex_;  // guards state_
  State state_;
  const PreparationProgressHandler handler_;
};

}  // namespace zorel
