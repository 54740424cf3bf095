// What is playing now in other applications, and pausing or playing it: one
// command per call, answered with the now-playing state after the command.
// Every call blocks its thread for at most its time limit and never fails
// with an error: anything that goes wrong answers `unavailable`.
//
//   auto r = transport.run(NowPlayingCommand::pause, 1.0);
//   if (auto* s = std::get_if<NowPlayingSnapshot>(&r)) ...
//
// Implementations: MprisNowPlayingTransport (MPRIS players on the session
// bus), PerlNowPlayingTransport (an external adapter script run by the system
// perl; its path is a setting, none ships) and UnavailableNowPlayingTransport.
// Thread-safety: implementations may be called from one worker thread at a
// time (the media service's transport queue).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace zorel::platform {

enum class NowPlayingCommand { get, pause, play, togglePlayPause };
// "get", "pause", "play", "toggle_play_pause".
std::string_view commandWord(NowPlayingCommand command);

struct NowPlayingSnapshot {
  std::optional<std::string> bundleID;  // the playing application's identifier
  std::optional<std::int32_t> pid;
  std::optional<std::string> title;
  bool isPlaying = false;
  bool operator==(const NowPlayingSnapshot&) const = default;
  // The same item: application, process and title (not the playing state).
  bool isSameItem(const NowPlayingSnapshot& o) const {
    return bundleID == o.bundleID && pid == o.pid && title == o.title;
  }
};

struct NowPlayingNothing {
  bool operator==(const NowPlayingNothing&) const = default;
};
struct NowPlayingUnavailable {
  bool operator==(const NowPlayingUnavailable&) const = default;
};
using NowPlayingQueryResult = std::variant<NowPlayingSnapshot, NowPlayingNothing, NowPlayingUnavailable>;

class NowPlayingTransporting {
 public:
  virtual ~NowPlayingTransporting() = default;
  // `timeLimit` in seconds (the service passes 0.2 ... 1.0).
  virtual NowPlayingQueryResult run(NowPlayingCommand command, double timeLimit) = 0;
};

class UnavailableNowPlayingTransport final : public NowPlayingTransporting {
 public:
  NowPlayingQueryResult run(NowPlayingCommand, double) override { return NowPlayingUnavailable{}; }
};

}  // namespace zorel::platform
