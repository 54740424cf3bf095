// The elapsed-time text of the recording clock: minutes and seconds since
// the recording began ("0:05", "12:40"; "00:05" padded). Minutes are not
// capped; negative times show as zero. The overlay views redraw it twice a
// second from the recording start the surface model publishes.
// Stateless; thread-safe.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

namespace zorel {

struct RecordingClockText {
  static std::string clockText(bool padded, double elapsedSeconds) {
    long long s = std::isfinite(elapsedSeconds) ? static_cast<long long>(std::trunc(elapsedSeconds)) : 0;
    if (s < 0) s = 0;
    char buf[48];
    std::snprintf(buf, sizeof buf, padded ? "%02lld:%02lld" : "%lld:%02lld", s / 60, s % 60);
    return buf;
  }
};

}  // namespace zorel
