#include "hotkeys/MediaPlaybackService.h"

#include "diagnostics/DebugLogger.h"
#include "runtime/AsyncDeadline.h"
#include "runtime/Cancellation.h"
#include "runtime/Continuation.h"
#include "runtime/Runtime.h"
#include "runtime/SerialExecutor.h"
#include "runtime/Sleep.h"
#include "runtime/Uptime.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zorel {

namespace {
using platform::NowPlayingCommand;
using platform::NowPlayingQueryResult;
using platform::NowPlayingSnapshot;

std::string label(const NowPlayingSnapshot& s) { return s.bundleID.value_or("unknown app"); }

bool isUnavailable(const NowPlayingQueryResult& r) {
  return std::holds_alternative<platform::NowPlayingUnavailable>(r);
}

// The transport's time limit for a deadline: at most 1 s; none when less
// than 0.2 s are left.
std::optional<double> transportLimit(std::optional<double> deadline, double now) {
  if (!deadline) return 1.0;
  const double limit = std::min(*deadline - now, 1.0);
  if (limit < 0.2) return std::nullopt;
  return limit;
}
}  // namespace

std::string_view rawValue(MediaPlaybackService::PauseResult result) {
  switch (result) {
    case MediaPlaybackService::PauseResult::pausedViaMediaRemote: return "pausedViaMediaRemote";
    case MediaPlaybackService::PauseResult::pauseUnconfirmed: return "pauseUnconfirmed";
    case MediaPlaybackService::PauseResult::notPlaying: return "notPlaying";
    case MediaPlaybackService::PauseResult::unknown: return "unknown";
  }
  return {};
}

std::shared_ptr<MediaPlaybackService> MediaPlaybackService::create(Environment env) {
  if (!env.now) env.now = [] { return runtime::uptimeSeconds(); };
  if (!env.delay) {
    env.delay = [](double seconds) -> runtime::Task<void> {
      try {
        co_await runtime::sleepNanoseconds(deadlineNanoseconds(seconds));
      } catch (const runtime::CancellationError&) {
        // A cancelled wait ends early and silently.
      }
    };
  }
  if (!env.blockingDelay)
    env.blockingDelay = [](double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); };
  if (!env.transportQueue)
    env.transportQueue = std::make_shared<runtime::SerialExecutor>(runtime::backgroundExecutor(), "com.zorel.media-playback");
  return std::shared_ptr<MediaPlaybackService>(new MediaPlaybackService(std::move(env)));
}

MediaPlaybackService::MediaPlaybackService(Environment env) : env_(std::move(env)) {}

void MediaPlaybackService::log(const std::string& text, std::optional<double> start) {
  std::string line = text;
  if (start) line += " (" + std::to_string(static_cast<long long>((env_.now() - *start) * 1000)) + "ms)";
  logLines_.push_back(line);
  DebugLogger::shared().log(line, DebugLogger::LogLevel::debug, logSource_);
}

bool MediaPlaybackService::isConfirmedPause(const NowPlayingQueryResult& r, const NowPlayingSnapshot& owned) {
  const auto* s = std::get_if<NowPlayingSnapshot>(&r);
  return s && s->isSameItem(owned) && !s->isPlaying;
}

std::string MediaPlaybackService::describeResult(const NowPlayingQueryResult& r, const NowPlayingSnapshot& owned) {
  if (std::holds_alternative<platform::NowPlayingNothing>(r)) return "nothing playing";
  if (isUnavailable(r)) return "state unavailable";
  const auto& s = std::get<NowPlayingSnapshot>(r);
  if (s.isSameItem(owned)) return s.isPlaying ? "playing" : "still paused";
  return "switched to " + label(s);
}

runtime::Task<NowPlayingQueryResult> MediaPlaybackService::query(NowPlayingCommand command,
                                                                  std::optional<double> deadline) {
  auto transport = env_.transport;
  auto now = env_.now;
  auto queue = env_.transportQueue;
  auto start = [transport, now, queue, command, deadline](runtime::Continuation<NowPlayingQueryResult> c) {
    queue->post([transport, now, command, deadline, c]() mutable {
      const auto limit = transportLimit(deadline, now());
      if (!limit) {
        c.resume(NowPlayingQueryResult(platform::NowPlayingUnavailable{}));
        return;
      }
      c.resume(transport->run(command, *limit));
    });
  };
  co_return co_await runtime::withContinuation<NowPlayingQueryResult>(start);
}

runtime::Task<MediaPlaybackService::PauseResult> MediaPlaybackService::pauseIfPlaying(double timeout) {
  auto self = shared_from_this();
  if (isSystemSleeping_) co_return PauseResult::notPlaying;
  const auto epoch = sleepEpoch_;
  const double start = env_.now();
  const double deadline = start + std::clamp(timeout, 0.0, 1.2);
  const auto state = co_await query(NowPlayingCommand::get, deadline);
  if (std::holds_alternative<platform::NowPlayingNothing>(state)) co_return PauseResult::notPlaying;
  if (isUnavailable(state)) {
    log("pause skipped: now-playing state unavailable", start);
    co_return PauseResult::unknown;
  }
  const auto snapshot = std::get<NowPlayingSnapshot>(state);
  if (!snapshot.isPlaying) co_return PauseResult::notPlaying;
  if (snapshot.bundleID && env_.ownBundleIdentifier && *snapshot.bundleID == *env_.ownBundleIdentifier)
    co_return PauseResult::notPlaying;
  if (snapshot.pid && env_.ownPid && *snapshot.pid == *env_.ownPid) co_return PauseResult::notPlaying;
  if (sleepEpoch_ != epoch) co_return PauseResult::notPlaying;
  if (deadline - env_.now() < 0.5) {
    log("pause skipped for " + label(snapshot) + ": state query was too slow", start);
    co_return PauseResult::unknown;
  }
  ownedPause_ = snapshot;
  auto result = co_await query(NowPlayingCommand::pause, deadline);
  int rereads = 0;
  while (!isConfirmedPause(result, snapshot) && sleepEpoch_ == epoch && rereads < 2 && deadline - env_.now() >= 0.35) {
    co_await env_.delay(0.15);
    result = co_await query(NowPlayingCommand::get, deadline);
    ++rereads;
  }
  if (sleepEpoch_ != epoch) co_return PauseResult::notPlaying;
  if (!ownedPause_ || !(*ownedPause_ == snapshot)) co_return PauseResult::notPlaying;
  if (isConfirmedPause(result, snapshot)) {
    log("paused " + label(snapshot), start);
    co_return PauseResult::pausedViaMediaRemote;
  }
  log("pause not confirmed for " + label(snapshot) + " (result: " + describeResult(result, snapshot) +
          "); ducking as well",
      start);
  co_return PauseResult::pauseUnconfirmed;
}

runtime::Task<void> MediaPlaybackService::resumeIfPaused(PauseResult p) {
  auto self = shared_from_this();
  if (p != PauseResult::pausedViaMediaRemote && p != PauseResult::pauseUnconfirmed) co_return;
  if (!ownedPause_) co_return;
  const auto owned = *ownedPause_;
  const double start = env_.now();
  auto unchanged = [&] { return ownedPause_ && *ownedPause_ == owned && !isSystemSleeping_; };
  auto release = [&] {
    if (ownedPause_ && *ownedPause_ == owned) ownedPause_.reset();
  };
  auto state = co_await query(NowPlayingCommand::get, std::nullopt);
  for (int retry = 0; retry < 2 && isUnavailable(state); ++retry) {
    if (!unchanged()) break;
    co_await env_.delay(0.3);
    if (!unchanged()) break;
    state = co_await query(NowPlayingCommand::get, std::nullopt);
  }
  if (!unchanged()) {
    release();
    co_return;
  }
  if (!isConfirmedPause(state, owned)) {
    log("resume skipped for " + label(owned) + ": " + describeResult(state, owned), start);
    release();
    co_return;
  }
  auto result = co_await query(NowPlayingCommand::play, std::nullopt);
  int rereads = 0;
  while (isConfirmedPause(result, owned) && rereads < 2) {
    co_await env_.delay(0.25);
    if (!unchanged()) {
      release();
      co_return;
    }
    result = co_await query(NowPlayingCommand::get, std::nullopt);
    ++rereads;
    if (!unchanged()) {
      release();
      co_return;
    }
  }
  if (isConfirmedPause(result, owned)) {
    const auto toggled = co_await query(NowPlayingCommand::togglePlayPause, std::nullopt);
    log("play ignored by " + label(owned) + "; sent toggle; result: " + describeResult(toggled, owned), start);
  } else {
    log("sent play to " + label(owned) + "; result: " + describeResult(result, owned), start);
  }
  release();
}

std::string MediaPlaybackService::resumeOwnedPauseForQuit(const NowPlayingSnapshot& saved) {
  const double deadline = env_.now() + 1.5;
  auto runCall = [&](NowPlayingCommand c) -> NowPlayingQueryResult {
    const auto limit = transportLimit(deadline, env_.now());
    if (!limit) return platform::NowPlayingUnavailable{};
    return env_.transport->run(c, *limit);
  };
  const auto state = runCall(NowPlayingCommand::get);
  if (!isConfirmedPause(state, saved))
    return "resume before quit skipped for " + label(saved) + ": " + describeResult(state, saved);
  auto result = runCall(NowPlayingCommand::play);
  int rereads = 0;
  while (isConfirmedPause(result, saved) && rereads < 2 && deadline - env_.now() >= 0.45) {
    env_.blockingDelay(0.25);
    result = runCall(NowPlayingCommand::get);
    ++rereads;
  }
  if (isConfirmedPause(result, saved) && rereads == 2) {
    const auto toggled = runCall(NowPlayingCommand::togglePlayPause);
    return "play ignored by " + label(saved) + " before quit; sent toggle; result: " + describeResult(toggled, saved);
  }
  return "sent play to " + label(saved) + " before quit; result: " + describeResult(result, saved);
}

void MediaPlaybackService::resumeBeforeQuit() {
  if (!ownedPause_) return;
  const auto saved = *ownedPause_;
  ownedPause_.reset();
  const double start = env_.now();
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::string line;
  auto self = shared_from_this();
  env_.transportQueue->post([self, saved, &m, &cv, &done, &line] {
    auto text = self->resumeOwnedPauseForQuit(saved);
    std::lock_guard lock(m);
    line = std::move(text);
    done = true;
    cv.notify_all();
  });
  std::unique_lock lock(m);
  cv.wait(lock, [&] { return done; });
  log(line, start);
}

void MediaPlaybackService::handleSystemSleep() {
  isSystemSleeping_ = true;
  ++sleepEpoch_;
  if (ownedPause_) {
    log("dropping pause ownership of " + label(*ownedPause_) + " for system sleep", std::nullopt);
    ownedPause_.reset();
  }
}

void MediaPlaybackService::handleSystemWake() { isSystemSleeping_ = false; }

}  // namespace zorel
