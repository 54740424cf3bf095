// The one authoritative record of what the overlay shows: the phase and the
// surface session it belongs to. Every change goes through apply(), which
// checks the caller's session first and then the edge table between phase
// kinds, and either applies the change whole or refuses it with a reason.
//
// The session counts recordings: it grows by one each time a recording phase
// is applied over a phase that is not a recording, so the first recording of
// the process runs in session 1.
//
// Value type; thread-compatible (the surface model uses it on the main thread).
#pragma once

#include "overlay/OverlayPhase.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace zorel {

struct OverlaySurfaceState {
  struct InvalidEdge {
    OverlayPhase::Kind from;
    OverlayPhase::Kind to;
    bool operator==(const InvalidEdge&) const = default;
  };
  struct StaleSession {
    std::uint64_t requested;
    std::uint64_t current;
    bool operator==(const StaleSession&) const = default;
  };
  using Rejection = std::variant<InvalidEdge, StaleSession>;
  static std::string describe(const Rejection& rejection);

  OverlayPhase phase;
  std::uint64_t session = 0;

  // None when applied; the rejection (and no change) otherwise.
  std::optional<Rejection> apply(const OverlayPhase& requested, std::optional<std::uint64_t> session);

  bool operator==(const OverlaySurfaceState&) const = default;
};

}  // namespace zorel
