// Development diagnostics of the correction passes. Their lines name the
// user's words, so they never go to error reporting or the journal: only to a
// debug sink the composition root may install (the debug log at debug level,
// which the shipped configuration does not record). Without a sink nothing is
// composed.
//
//   CorrectionDebugLog::compose("CorrectionPipelineV2", [&] { return "evidence: " + summary; });
//
// Thread-safe: the sink is swapped and read under a mutex and called outside it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zorel {

class CorrectionDebugLog {
 public:
  using Sink = std::function<void(std::string_view source, std::string_view line)>;
  // Installs the sink (null: lines are dropped); returns the previous one.
  static Sink setSink(Sink sink);
  // Builds the line only when a sink is installed.
  static void compose(std::string_view source, const std::function<std::string()>& makeLine);
};

}  // namespace zorel
