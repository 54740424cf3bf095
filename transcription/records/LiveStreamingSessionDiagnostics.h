// The counters of one finished live streaming session, for the streaming
// verification policy.
//
// Plain value; thread-compatible.
#pragma once

#include <cstdint>

namespace zorel {

struct LiveStreamingSessionDiagnostics {
  std::int64_t updateCount = 0;                 // transcript updates received
  std::int64_t confirmedUpdateCount = 0;        // updates marked as no longer subject to revision
  std::int64_t maxObservedCharacterCount = 0;   // longest transcript seen, in characters
  std::int64_t maxConfirmedCharacterCount = 0;  // longest confirmed transcript
  bool operator==(const LiveStreamingSessionDiagnostics&) const = default;
};

}  // namespace zorel
