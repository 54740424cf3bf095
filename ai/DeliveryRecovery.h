// Text that could not be delivered into its target, kept so the user can
// still copy it: the payload of the overlay's recovery card and of the
// text-recovery window. Thread-compatible value type.
#pragma once

#include "insertion/TextInsertionOutcome.h"
#include "platform/persistence/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zorel {

struct DeliveryRecovery {
  enum class Origin { dictation, history, quickAction, other };

  platform::Uuid id;
  std::string text;
  TextInsertionFailure reason = TextInsertionFailure::targetUnavailable;
  std::optional<std::string> targetAppName;
  std::optional<std::int32_t> targetPID;
  Origin origin = Origin::other;
  bool withheldReturn = false;  // Return was to follow the paste and was not sent
  bool historyKept = false;     // the text is also in the transcription history

  friend bool operator==(const DeliveryRecovery&, const DeliveryRecovery&) = default;
};

}  // namespace zorel
