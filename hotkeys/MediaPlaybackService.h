// Pauses what other applications play while the user dictates, and resumes
// exactly that item afterwards, under a strict ownership rule: only an item
// that really plays is paused, never one of this application, the paused
// item (application, process, title) is remembered, and it is played again
// only while it is still paused. If the user resumed it, switched to another
// item or stopped playback, ownership is dropped without a command. A system
// sleep drops ownership too, so nothing starts on wake.
//
//   auto result = co_await media.pauseIfPlaying(leftOfAllowance);
//   ...
//   co_await media.resumeIfPaused(result);
//
// Every transport call runs on a serial queue of its own with a time limit;
// the calls of a pause all end within 1.2 s of its start. Create it with
// create(). Main-thread only (resumeBeforeQuit blocks the calling thread).
#pragma once

#include "platform/media/NowPlayingTransport.h"
#include "runtime/Executor.h"
#include "runtime/Task.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zorel {

class MediaPlaybackService : public std::enable_shared_from_this<MediaPlaybackService> {
 public:
  enum class PauseResult { pausedViaMediaRemote, pauseUnconfirmed, notPlaying, unknown };

  struct Environment {
    std::shared_ptr<platform::NowPlayingTransporting> transport;  // required
    std::optional<std::string> ownBundleIdentifier;                 // items of this application are never paused
    std::optional<std::int32_t> ownPid;                             // the same, by process
    std::function<double()> now;                                    // uptime seconds by default
    std::function<runtime::Task<void>(double)> delay;               // a cancellable wait by default
    std::function<void(double)> blockingDelay;                      // sleeps the thread by default
    std::shared_ptr<runtime::Executor> transportQueue;              // a serial queue by default
  };

  static std::shared_ptr<MediaPlaybackService> create(Environment env);

  runtime::Task<PauseResult> pauseIfPlaying(double timeout);
  runtime::Task<void> resumeIfPaused(PauseResult result);
  void resumeBeforeQuit();
  runtime::Task<platform::NowPlayingQueryResult> query(platform::NowPlayingCommand command,
                                                       std::optional<double> deadline);
  void handleSystemSleep();
  void handleSystemWake();

  const std::optional<platform::NowPlayingSnapshot>& ownedPause() const { return ownedPause_; }
  bool isSystemSleeping() const { return isSystemSleeping_; }
  const std::vector<std::string>& logLines() const { return logLines_; }

  static bool isConfirmedPause(const platform::NowPlayingQueryResult& r, const platform::NowPlayingSnapshot& owned);
  static std::string describeResult(const platform::NowPlayingQueryResult& r,
                                    const platform::NowPlayingSnapshot& owned);

 private:
  explicit MediaPlaybackService(Environment env);
  void log(const std::string& text, std::optional<double> start);
  std::string resumeOwnedPauseForQuit(const platform::NowPlayingSnapshot& saved);

  Environment env_;
  std::optional<platform::NowPlayingSnapshot> ownedPause_;
  bool isSystemSleeping_ = false;
  std::int64_t sleepEpoch_ = 0;
  std::vector<std::string> logLines_;
  const std::string logSource_ = "MediaPlaybackService";
};

std::string_view rawValue(MediaPlaybackService::PauseResult result);

}  // namespace zorel
