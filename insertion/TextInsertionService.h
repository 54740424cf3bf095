// Delivers a text into the focused field of the front application the way a
// user would paste it: checks trust and target, waits for released
// modifiers, borrows the clipboard in one guarded transaction (save, write
// the text, Ctrl+V, restore), returns one TextInsertionOutcome and, after a
// posted paste, checks in the background that the field took the text. A
// failed delivery never loses the text: the recovery card shows it.
//
//   TextInsertionService service(io, gate, operations);
//   auto outcome = co_await service.insert({.text = "Hello", .policy = ClipboardInsertionDeliveryPolicy::followFrontmost()});
//
// Every outside effect (trust, front process, modifier state, target capture
// and classification, key events, the recovery card, field probes) is an
// injected operation, so each can be replaced on its own; the defaults are
// built by DefaultTextInsertionOperations.
// Main-actor only: every operation and step runs on the main actor; the
// pasteboard work runs in the pasteboard lane.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ai/PasteTargetClass.h"
#include "insertion/ClipboardInsertionTransactionGate.h"
#include "insertion/PasteTarget.h"
#include "insertion/PasteboardIO.h"
#include "insertion/TextInsertionOutcome.h"
#include "runtime/Task.h"

namespace zorel {

// Which application may receive a paste.
struct ClipboardInsertionDeliveryPolicy {
  enum class Kind { requireTarget, followFrontmostApplication };
  Kind kind = Kind::followFrontmostApplication;
  std::int32_t pid = 0;
  double requestedAt = 0;  // seconds on the service's clock
  double maximumAge = 0;   // seconds

  static ClipboardInsertionDeliveryPolicy followFrontmost() { return {}; }
  static ClipboardInsertionDeliveryPolicy requireTarget(std::int32_t pid, double requestedAt, double maximumAge) {
    return {Kind::requireTarget, pid, requestedAt, maximumAge};
  }
  bool operator==(const ClipboardInsertionDeliveryPolicy&) const = default;
};

// What a caller keeps about a posted paste.
struct DeliveredPaste {
  std::string text;
  std::int32_t pid = 0;
  std::optional<PasteTarget> target;
};

using KeystrokeGuard = std::function<bool()>;
using VDownCallback = std::function<void()>;

struct TextInsertionOperations {
  std::function<bool()> accessibilityTrusted;
  std::function<std::optional<std::int32_t>()> frontmostPID;
  std::function<bool()> hardwareModifiersHeld;
  std::function<bool()> modifiersHeld;
  std::function<runtime::Task<std::optional<PasteTarget>>(std::int32_t)> captureTarget;
  std::function<PasteTargetClassValue(std::int32_t, const std::optional<PasteTarget>&)> classifyTarget;
  std::function<bool()> deliveryGuardsEnabled;
  std::function<runtime::Task<std::optional<DraftReplacementState>>(DraftReplacementRequest)> readReplacementState;
  std::function<bool(const DraftReplacementRequest&, DraftTextRange)> selectReplacement;
  std::function<runtime::Task<bool>(std::int32_t, KeystrokeGuard, VDownCallback)> postGuardedPaste;
  std::function<bool(std::int32_t)> postReturn;
  std::function<runtime::Task<bool>(std::int32_t, KeystrokeGuard, VDownCallback)> postPaste;
  std::function<void(const std::string&, TextInsertionFailure)> presentRecovery;
  std::function<runtime::Task<std::optional<bool>>(PasteTarget, std::string)> fieldContainsText;
  std::function<runtime::Task<std::optional<DraftTextRange>>(PasteTarget)> readCaret;
  // Whether the user pressed a key or a mouse button since a time (seconds on
  // the service's clock).
  std::function<bool(double)> userActedSince;
  std::function<std::optional<std::string>(const PasteTarget&)> readRole;
  ElementEquality sameElement;
  // The sampled "delivery_target_class" event (properties: class, role, sample_rate).
  std::function<void(const std::string& targetClass, const std::string& role)> reportTargetClass;
  // Uniform in [0, 1): picks one delivery check in ten for the analytics event.
  std::function<double()> random;
  // Marks the dictation's latency trace ("insertStart", "vDown").
  std::function<void(std::string_view mark, std::optional<std::uint64_t> traceID)> markTrace;
  std::function<std::optional<std::uint64_t>()> currentTraceID;
  // The process id of this application (never a paste target).
  std::int32_t ownPID = 0;
};

struct TextInsertionRequest {
  std::string text;
  ClipboardInsertionDeliveryPolicy policy;
  std::optional<DraftReplacementRequest> replacement;
  bool confirmDelivery = false;
  std::optional<DraftTextRange> expectedCaret;
  std::function<bool()> stillWanted;
  std::optional<std::uint64_t> traceID;
  std::function<void()> onVDown;
  std::function<void()> onKeystrokePosted;
  std::function<void(std::int32_t, const std::optional<PasteTarget>&)> onPasted;
  std::function<void()> onFinished;
};

class TextInsertionService {
 public:
  TextInsertionService(std::shared_ptr<PasteboardIO> io, std::string pasteboardName,
                       std::shared_ptr<ClipboardInsertionTransactionGate> gate, TextInsertionOperations operations);

  runtime::Task<TextInsertionOutcome> insert(TextInsertionRequest request);
  runtime::Task<TextInsertionOutcome> pressReturn(std::optional<PasteTarget> expectedTarget,
                                                  std::optional<std::int32_t> expectedPID);

  // The text the delivery check looks for: the first non-empty line, trimmed
  // of spaces and tabs, at most 32 characters.
  static std::string deliveryProbeText(const std::string& text);

  double modifierWaitSeconds = 1.0;
  double preparationDelay = 0.015;
  double restorationDelay = 0.35;
  double deliveryCheckDelay = 0.25;
  double deliveryRecheckDelay = 0.75;

 private:
  struct Delivery;
  runtime::Task<void> checkDelivery(PasteTarget target, std::string text, std::int32_t pid, double dispatchTime,
                                    bool probe, std::function<void()> onFinished);
  bool deliveryConditions(const Delivery& d) const;
  bool keystrokeGuard(const Delivery& d) const;
  runtime::Task<bool> prepareStep(std::shared_ptr<Delivery> d);
  runtime::Task<bool> pasteStep(std::shared_ptr<Delivery> d, std::int64_t ownWrite);
  static double now();

  std::shared_ptr<PasteboardIO> io_;
  std::string pasteboardName_;
  std::shared_ptr<ClipboardInsertionTransactionGate> gate_;
  TextInsertionOperations ops_;
  platform::Logger latencyLogger_{"com.tolqa.zorel2", "DictationLatency"};
};

}  // namespace zorel
