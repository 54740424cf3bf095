// The now-playing transport over MPRIS: media players on the session bus
// ("org.mpris.MediaPlayer2.*"). `get` reports the player that plays now (or,
// when none plays, the player this transport last acted on, or the first
// paused one); the commands go to that player's org.mpris.MediaPlayer2.Player
// interface and answer with its state afterwards. A player running in this
// very process is never reported or commanded.
//
// The snapshot's bundleID is the player's bus name suffix ("spotify",
// "vlc.instance42" ...), pid its connection's process id, title the
// xesam:title of its metadata.
//
// Thread-compatible: one call at a time, from any thread (blocking D-Bus
// calls, each bounded by what is left of the time limit).
#pragma once

#include "platform/media/NowPlayingTransport.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zorel::platform {

class MprisNowPlayingTransport final : public NowPlayingTransporting {
 public:
  // `busAddress`: a private bus (tests); empty for the session bus.
  // `ownPid`: the process whose players are skipped (this one by default).
  explicit MprisNowPlayingTransport(std::string busAddress = {}, std::optional<std::int32_t> ownPid = std::nullopt);
  ~MprisNowPlayingTransport() override;

  NowPlayingQueryResult run(NowPlayingCommand command, double timeLimit) override;

 private:
  std::string busAddress_;
  std::string connectionName_;
  std::int32_t ownPid_;
  std::optional<std::string> lastTarget_;  // bus name of the player last commanded
};

}  // namespace zorel::platform
