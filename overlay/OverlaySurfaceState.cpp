#include "overlay/OverlaySurfaceState.h"

namespace zorel {

std::string OverlaySurfaceState::describe(const Rejection& rejection) {
  if (const auto* e = std::get_if<InvalidEdge>(&rejection)) {
    return "invalidEdge(from: " + std::string(OverlayPhase::rawValue(e->from)) +
           ", to: " + std::string(OverlayPhase::rawValue(e->to)) + ")";
  }
  const auto& s = std::get<StaleSession>(rejection);
  return "staleSession(requested: " + std::to_string(s.requested) + ", current: " + std::to_string(s.current) + ")";
}

std::optional<OverlaySurfaceState::Rejection> OverlaySurfaceState::apply(const OverlayPhase& requested,
                                                                        std::optional<std::uint64_t> s) {
  if (s && *s != session) return StaleSession{*s, session};
  const auto from = phase.kind(), to = requested.kind();
  if (!OverlayPhase::canTransition(from, to)) return InvalidEdge{from, to};
  if (to == OverlayPhase::Kind::recording && from != OverlayPhase::Kind::recording) ++session;
  phase = requested;
  return std::nullopt;
}

}  // namespace zorel
