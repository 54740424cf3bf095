// The system uptime: seconds since boot on CLOCK_MONOTONIC, which stands still
// while the machine is suspended. Every key timestamp (evdev events, X11 raw
// events, the hotkey manager's press and release times) is expressed on this
// clock so that they can be subtracted from each other.
//
//   double pressedAt = uptimeSeconds();
//
// Thread-safe.
#pragma once

#include <ctime>

namespace zorel::runtime {

inline double uptimeSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A timespec from an evdev or similar timestamp on the same clock, in seconds.
inline double uptimeSeconds(const timespec& ts) {
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace zorel::runtime
