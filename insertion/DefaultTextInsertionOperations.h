// The operations the running application's TextInsertionService is built
// with: trust, the front application, the keyboard (paste and Return key
// sequences, modifier state, the user's own input), accessibility reads run
// as bounded reads off the main actor, and the recovery card.
//
//   auto ops = makeDefaultTextInsertionOperations(deps);
//   TextInsertionService service(io, PasteboardIO::generalPasteboardName, gate, ops);
//
// Everything in `deps` must outlive the operations.
#pragma once

#include <functional>
#include <memory>

#include "insertion/BoundedAccessibilityReads.h"
#include "insertion/PasteTargetReader.h"
#include "insertion/TextInsertionService.h"
#include "insertion/RecoveryPresenting.h"
#include "platform/accessibility/AccessibilityTrust.h"
#include "platform/frontapp/FrontApplication.h"
#include "platform/frontapp/RunningApplications.h"
#include "platform/keys/KeySender.h"

namespace zorel {

struct TextInsertionDependencies {
  platform::AccessibilityTree* tree = nullptr;
  platform::AccessibilityTrust* trust = nullptr;
  platform::FrontApplication* front = nullptr;
  platform::RunningApplications* applications = nullptr;
  platform::KeySender* keys = nullptr;
  RecoveryPresenting* recovery = nullptr;
  // The setting "DeliveryGuardsEnabled" (true when absent), read each time.
  std::function<bool()> deliveryGuardsEnabled;
  std::function<void(const std::string& targetClass, const std::string& role)> reportTargetClass;
  std::function<void(std::string_view mark, std::optional<std::uint64_t> traceID)> markTrace;
  std::function<std::optional<std::uint64_t>()> currentTraceID;
};

TextInsertionOperations makeDefaultTextInsertionOperations(const TextInsertionDependencies& deps);

// The paste key sequence: Ctrl down (with Shift for a terminal), 10 ms, the
// guard, V down and up, Ctrl up, 10 ms apart. True exactly when V went down.
// Once Ctrl went down, Ctrl (and Shift) go up on every path.
runtime::Task<bool> postPasteSequence(platform::KeySender& keys, std::int32_t pid, bool terminal, KeystrokeGuard guard,
                                      VDownCallback onVDown);
// Return down and up. True when both were posted.
bool postReturnSequence(platform::KeySender& keys, std::int32_t pid);

}  // namespace zorel
