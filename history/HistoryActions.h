// Puts history content back to use: writes a text or a stored clipboard
// entry to a clipboard, marked with the history-origin type so the clipboard
// monitor never records it again, and pastes the latest dictation into the
// front application on demand (paste-last), one request at a time.
//
//   HistoryActions actions(services, store);
//   co_await actions.copyToClipboard("Meet at noon.");
//   actions.pasteLastTranscription();                 // Ctrl+Super+V, the tray's row
//
// The pieces it drives are handed in (Services): the clipboard lane and its
// transaction gate, the paste delivery, the front application, the clipboard
// monitor and the onboarding practice. Failures are a false result or
// nothing; error lines go to DebugLogger with source "HistoryActions" and
// never carry clipboard text.
//
// Main-actor only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "insertion/PasteboardSnapshot.h"
#include "platform/persistence/Uuid.h"
#include "runtime/Task.h"

namespace zorel {

class ClipboardEntry;
class HistoryStore;

// At most one paste-last at a time; a late finish of an old request never
// ends a newer one.
class PasteLastTranscriptionRequestGate {
 public:
  std::optional<platform::Uuid> begin();
  void finish(const platform::Uuid& id);
  bool isActive() const { return active_.has_value(); }

 private:
  std::optional<platform::Uuid> active_;
};

class HistoryActions {
 public:
  static constexpr double kWriteTimeout = 0.35;        // seconds
  static constexpr double kPasteLastTargetWindow = 2.0;  // seconds
  static constexpr std::string_view kGeneralPasteboard = "CLIPBOARD";

  enum class WriteResult { succeeded, failed, stale, rolledBack };

  struct Services {
    // The clipboard transaction gate shared with text insertion: an owner id,
    // or none when eight writers already wait or the task was cancelled.
    std::function<runtime::Task<std::optional<std::uint64_t>>()> acquireClipboard;
    std::function<void(std::uint64_t owner)> releaseClipboard;
    // One conditional write of the items on the clipboard lane; may throw.
    std::function<runtime::Task<WriteResult>(std::vector<PasteboardRestorableItemSnapshot> items,
                                             std::string pasteboardName, double timeout)>
        writeItems;
    // Pastes the text into `pid` if it is still in front within the window
    // since `requestedAt`; a failed delivery is offered for recovery as
    // coming from the history.
    std::function<runtime::Task<void>(std::string text, pid_t pid, std::chrono::steady_clock::time_point requestedAt,
                                      double window)>
        deliverPasteLast;
    std::function<std::optional<pid_t>()> frontmostPid;
    std::function<void()> noteUserInteraction;  // tells the clipboard monitor
    // Onboarding practice: whether it takes dictations now, and handing it
    // a pasted-last text instead of pasting.
    std::function<bool()> practiceCaptures;
    std::function<void(std::string text)> practicePastedLast;
    std::function<std::chrono::steady_clock::time_point()> now;
  };

  HistoryActions(Services services, HistoryStore& store);

  void pasteLastTranscription();
  // Waits up to 20 × 25 ms for `pid` to come to the front, then pastes last;
  // gives up silently otherwise.
  runtime::Task<void> pasteLastTranscriptionWhenFrontmost(pid_t pid);
  runtime::Task<bool> writeText(std::string text, std::string pasteboardName);
  runtime::Task<bool> copyToClipboard(std::string text);
  runtime::Task<bool> writeClipboardEntry(const ClipboardEntry& entry, std::string pasteboardName);
  runtime::Task<bool> writeItems(std::vector<PasteboardRestorableItemSnapshot> items, std::string pasteboardName);

  PasteLastTranscriptionRequestGate& requestGate() { return gate_; }

  // The marker representation: the upper-case text of a fresh UUID.
  static PasteboardRepresentationSnapshot historyOriginRepresentation();

 private:
  runtime::Task<bool> populatePasteboard(std::vector<PasteboardRestorableItemSnapshot> items,
                                         std::string pasteboardName);

  Services services_;
  HistoryStore& store_;
  PasteLastTranscriptionRequestGate gate_;
};

}  // namespace zorel
