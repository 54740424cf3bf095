// The single gateway through which the application touches a clipboard as
// part of a transaction: text insertion, the clipboard history's reads and
// copies, and quick actions. Three guarantees:
//
//  1. One operation at a time: every operation runs in one lane, whatever
//     pasteboard it addresses, so a history poll never reads the clipboard in
//     the middle of an insertion and two writes never interleave.
//  2. Bounded waiting: every operation has a deadline; the caller gets
//     `timedOut` then, while the operation finishes its clean-up still holding
//     the lane (later operations get `busy` meanwhile).
//  3. The user's clipboard survives an insertion: insertText() saves it,
//     writes the text as a marked transient item, lets its caller post the
//     paste, waits for the receiver and puts the saved contents back, but
//     only while the clipboard still holds its own write.
//
//   auto io = std::make_shared<PasteboardIO>([&](std::string_view) { return &clipboard; });
//   ClipboardPasteResult r = co_await io->insertText(request);
//
// Bodies run as detached tasks on the background pool; the pasteboards the
// opener returns must be thread-safe (X11SelectionPasteboard,
// InMemoryPasteboard), and must outlive the PasteboardIO. The PasteboardIO
// itself must outlive every operation it started (the shared instance lives
// for the process).
// Thread-safety: thread-safe.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "insertion/PasteboardIOError.h"
#include "insertion/PasteboardRepublicationLedger.h"
#include "insertion/PasteboardSnapshot.h"
#include "platform/log/UnifiedLog.h"
#include "platform/pasteboard/Pasteboard.h"
#include "runtime/RetainedAsyncOperationGate.h"
#include "runtime/Task.h"

namespace zorel {

// One lane for every pasteboard of the process.
enum class LaneKey { appKitPasteboard };
inline std::string gateKeyDescription(LaneKey) { return "appKitPasteboard"; }

enum class ClipboardPasteResult { commandPosted, notPosted, clipboardChanged, restorationFailed };

struct PasteboardConditionalWriteResult {
  enum class Kind { succeeded, failed, stale, rolledBack };
  Kind kind = Kind::failed;
  // succeeded: the count after the write; failed: the count after the failed
  // write when it was readable.
  std::optional<std::int64_t> changeCount;

  static PasteboardConditionalWriteResult succeeded(std::int64_t count) { return {Kind::succeeded, count}; }
  static PasteboardConditionalWriteResult failed(std::optional<std::int64_t> count = std::nullopt) {
    return {Kind::failed, count};
  }
  static PasteboardConditionalWriteResult stale() { return {Kind::stale, std::nullopt}; }
  static PasteboardConditionalWriteResult rolledBack() { return {Kind::rolledBack, std::nullopt}; }
  bool operator==(const PasteboardConditionalWriteResult&) const = default;
};

// Inclusive limits of a restorable snapshot.
struct PasteboardSnapshotLimits {
  std::int64_t maxItems = 64;
  std::int64_t maxTypesPerItem = 32;
  std::int64_t maxRepresentationBytes = 64 * 1024 * 1024;
  std::int64_t maxTotalBytes = 128 * 1024 * 1024;
};

// The stage an insertion transaction is in, for its failure log.
// Thread-safe.
class PasteboardInsertionDiagnostics {
 public:
  void setStage(std::string stage) {
    std::lock_guard hold(lock_);
    stage_ = std::move(stage);
  }
  std::string stage() const {
    std::lock_guard hold(lock_);
    return stage_;
  }

 private:
  mutable std::mutex lock_;  // guards stage_
  std::string stage_ = "waiting_for_lane";
};

struct PasteboardInsertRequest {
  std::string text;
  std::string pasteboardName;
  PasteboardSnapshotLimits limits;
  double deadline = 3.0;             // seconds
  double preparationDelay = 0.015;   // seconds
  double restorationDelay = 0.35;    // seconds
  // Whether the target is ready for the paste.
  std::function<runtime::Task<bool>()> prepareTarget;
  // Posts the paste; given the pasteboard name and the change count of the
  // transaction's own write. True when posted.
  std::function<runtime::Task<bool>(std::string, std::int64_t)> postCommand;
};

class PasteboardIO {
 public:
  // The pasteboard of a name; null when there is none (reads fail `unreadable`).
  using Opener = std::function<platform::Pasteboard*(std::string_view name)>;
  // The write-back loop's clock; the defaults are the steady clock and a real
  // blocking sleep.
  struct Clock {
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void(std::chrono::nanoseconds)> blockingSleep;
  };

  static constexpr std::string_view generalPasteboardName = "CLIPBOARD";

  explicit PasteboardIO(Opener open, Clock clock = {});

  runtime::Task<ClipboardPasteResult> insertText(PasteboardInsertRequest request);
  runtime::Task<PasteboardConditionalWriteResult> writeText(std::string text, std::string pasteboardName,
                                                            double deadline);
  runtime::Task<PasteboardConditionalWriteResult> writeItems(std::vector<PasteboardRestorableItemSnapshot> items,
                                                             std::string pasteboardName, double deadline);
  runtime::Task<std::int64_t> readChangeCount(std::string pasteboardName, double deadline);
  runtime::Task<PasteboardSnapshot> readHistorySnapshot(std::string pasteboardName,
                                                        std::optional<std::int64_t> expectedChangeCount,
                                                        double deadline);

  // The change count read now, outside the lane (the keystroke guard's
  // check between Ctrl-down and V-down); the sentinel when unreadable.
  std::int64_t currentChangeCount(std::string_view pasteboardName) const;

  PasteboardRepublicationLedger& republications() { return republications_; }
  const std::shared_ptr<RetainedAsyncOperationGate<LaneKey>>& gate() const { return gate_; }

  // --- Lane bodies, synchronous; public for their tests. -----------------

  struct RestorableSnapshot {
    std::int64_t changeCount = 0;
    std::vector<PasteboardRestorableItemSnapshot> items;
  };
  // Throws PasteboardIOError or runtime::CancellationError.
  static RestorableSnapshot captureRestorableSnapshot(const platform::Pasteboard& pasteboard,
                                                      const PasteboardSnapshotLimits& limits, bool selective,
                                                      PasteboardInsertionDiagnostics* diagnostics = nullptr);
  // Throws writeFailed.
  static std::vector<platform::PasteboardItem> makePasteboardItems(
      const std::vector<PasteboardRestorableItemSnapshot>& items);
  // Never rolledBack. Throws writeFailed when written without a readable count.
  static PasteboardConditionalWriteResult conditionalWrite(const std::vector<platform::PasteboardItem>& items,
                                                           platform::Pasteboard& pasteboard,
                                                           std::optional<std::int64_t> expectedChangeCount,
                                                           bool unconditional);

  struct WriteBackOutcome {
    enum class Kind { written, changed, countLost, windowEnded };
    Kind kind;
    std::int64_t changeCount = 0;  // written, windowEnded
  };
  // Retries a failing write-back for up to 15 s (pauses 0.02 s doubling to
  // 0.25 s). Throws writeFailed when written without a readable count.
  WriteBackOutcome writeBack(platform::Pasteboard& pasteboard, const std::vector<platform::PasteboardItem>& items,
                             std::int64_t expectedChangeCount) const;
  PasteboardConditionalWriteResult writeWithRollback(const std::vector<PasteboardRestorableItemSnapshot>& items,
                                                     const std::string& pasteboardName);
  // The restored change count, or none when not restored.
  std::optional<std::int64_t> restoreAfterInsertion(platform::Pasteboard& pasteboard, const std::string& pasteboardName,
                                                    const std::vector<platform::PasteboardItem>& items,
                                                    std::int64_t ownWrite, std::int64_t snapshotChangeCount);
  static PasteboardSnapshot historySnapshot(const platform::Pasteboard& pasteboard,
                                            std::optional<std::int64_t> expectedChangeCount);

  // The insertion item: the text, the history-origin token, the transient
  // marker and the source marker, in this order.
  static PasteboardRestorableItemSnapshot insertionItem(std::string_view text, std::string_view token);
  // A fresh random token: an upper-case UUID string.
  static std::string makeToken();

 private:
  template <class T, class Body>
  runtime::Task<T> withLane(Body body, double deadline, double laneWait);
  runtime::Task<ClipboardPasteResult> insertionBody(PasteboardInsertRequest request,
                                                    std::shared_ptr<PasteboardInsertionDiagnostics> diagnostics);
  ClipboardPasteResult finishWithWriteBack(platform::Pasteboard& pasteboard, const std::string& pasteboardName,
                                           const std::vector<platform::PasteboardItem>& writeBackItems,
                                           std::int64_t ownWrite, std::int64_t snapshotCount, const std::string& token,
                                           bool posted, PasteboardInsertionDiagnostics& diagnostics);
  void logInsertionFailure(std::exception_ptr error, const PasteboardInsertionDiagnostics& diagnostics,
                           std::chrono::steady_clock::time_point start) const;
  platform::Pasteboard& open(std::string_view name) const;

  Opener open_;
  Clock clock_;
  std::shared_ptr<RetainedAsyncOperationGate<LaneKey>> gate_ = std::make_shared<RetainedAsyncOperationGate<LaneKey>>();
  PasteboardRepublicationLedger republications_;
  platform::Logger logger_{"com.tolqa.zorel2", "ClipboardInsertion"};
};

}  // namespace zorel
