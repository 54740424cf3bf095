// The context broker as the correction passes use it: the dictation's context
// for a target process, the broker's snapshot of the current session while it
// is still valid, otherwise a fresh capture.
//
// Main-actor only.
#pragma once

#include <cstdint>
#include <optional>

#include "runtime/Task.h"
#include "transcription/records/TranscriptionContext.h"

namespace zorel {

class ContextBroker {
 public:
  virtual ~ContextBroker() = default;
  virtual runtime::Task<std::optional<TranscriptionContext>> context(std::optional<std::int32_t> targetPid) = 0;
};

}  // namespace zorel
