// Records what the user copies in other applications into the clipboard
// history. It polls the clipboard's change count (every 2 s), takes a
// baseline when it starts or resumes so that nothing copied before is
// recorded, ignores the application's own republications (the clipboard put
// back after a paste), limits how often a record is taken (2.5 s, halved
// within 5 s of a history action), reads the changed items through the
// clipboard lane, and stores them with the front application's name.
//
//   auto monitor = std::make_shared<ClipboardMonitor>(services, store);
//   monitor->start(/*paused=*/!clipboardHistoryOn, 2.0);
//
// Also the item reading every copy passes through (static, pure): the one
// representation worth reading (image over rich text over plain text), the
// candidate read from it, the signature that suppresses duplicates, and the
// re-encoding of images as small PNG pictures.
//
// The monitor's state lives on its own serial executor; start, stop, pause,
// resume and noteUserInteraction post to it and return at once. Reads run on
// the main actor and come back tagged with the lifecycle generation they
// were started under; stale ones are dropped. Items and their text are never
// logged.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "insertion/PasteboardSnapshot.h"
#include "runtime/Task.h"
#include "runtime/TimerService.h"

namespace zorel {

class HistoryStore;
class PasteboardIOError;
namespace runtime {
class SerialExecutor;
}
namespace internal {
class RepeatingTimer;
}

enum class PasteboardRepresentationKind { png, tiff, flatRTFD, rtf, string, none };

// One item's history candidate.
struct ClipboardContent {
  struct Image {
    PasteboardData data;
    std::string format;  // "png" or "tiff"
  };
  struct RichText {
    PasteboardData data;
    std::string plainText;  // as extracted, not trimmed
    bool operator==(const RichText&) const = default;
  };
  struct Rtfd : RichText {};
  struct Rtf : RichText {};
  struct Text {
    std::string text;  // trimmed
  };
  std::variant<Image, Rtfd, Rtf, Text> value;
};

// Whether a failed snapshot of a change count is tried again, and when.
struct ClipboardHistorySnapshotRetryPolicy {
  using TimePoint = runtime::Clock::time_point;
  std::optional<std::int64_t> failedChangeCount;
  int failures = 0;
  std::optional<TimePoint> retryAfter;

  bool shouldAttempt(std::int64_t changeCount, TimePoint now);
  // A timed-out or unreadable snapshot is tried again after 5 s, then 30 s,
  // then not until the clipboard changes; a busy one every 2 s; anything
  // else (too many items, too large, ...) not again.
  void recordFailure(const std::exception_ptr& error, std::int64_t changeCount, TimePoint now);
};

class ClipboardMonitor : public std::enable_shared_from_this<ClipboardMonitor> {
 public:
  using TimePoint = runtime::Clock::time_point;

  struct Services {
    // The general clipboard's change count within the timeout; throws PasteboardIOError.
    std::function<runtime::Task<std::int64_t>(double timeout)> readChangeCount;
    // Its items, when still at the expected change count; throws PasteboardIOError.
    std::function<runtime::Task<PasteboardSnapshot>(std::int64_t expectedChangeCount, double timeout)> captureSnapshot;
    // Whether `changeCount` is the application's own republication of
    // `previous` (the republication ledger, asked under its lock).
    std::function<bool(std::int64_t changeCount, std::int64_t previous)> isOwnRepublication;
    std::function<std::optional<std::string>()> frontmostAppName;
    // "ClipboardRateLimitInterval" in seconds; 0 (or absent) means 2.5.
    std::function<double()> rateLimitInterval;
    // A breadcrumb for a read over 40 ms: operation, milliseconds, item count.
    std::function<void(const std::string& operation, long milliseconds, std::optional<int> itemCount)> reportSlowRead;
  };

  static constexpr double kChangeCountTimeout = 0.1;  // seconds
  static constexpr double kSnapshotTimeout = 0.35;    // seconds
  static constexpr double kSlowReadMs = 40.0;

  ClipboardMonitor(Services services, HistoryStore& store);
  ~ClipboardMonitor();

  void start(bool paused, double interval);
  void stop();
  void pause();
  void resume();
  void noteUserInteraction();

  static constexpr std::string_view kFlatRTFDPasteboardType = "com.apple.flat-rtfd";
  static constexpr int kMaxThumbnailPixels = 1024;
  static constexpr int kMaxImageSide = 16384;
  static constexpr std::int64_t kMaxImagePixels = 64'000'000;

  // The richest representation the item offers, by its types alone:
  // PNG, TIFF, flat RTFD, RTF, plain text, else none.
  static PasteboardRepresentationKind classifyItemTypes(const std::vector<std::string>& types);
  // The candidate of an item as read; none when there is nothing to keep (a
  // blank text, rich text that does not parse).
  static std::optional<ClipboardContent> readItem(const PasteboardItemSnapshot& item);
  // A 64-bit hash of the prefix, the first 512 bytes and the length, as
  // signed decimal: equal for content that only differs after 512 bytes.
  static std::string contentSignature(std::string_view prefix, const PasteboardData& data);
  // The image as a PNG no larger than maxPixels a side; none for data that
  // does not decode or an image over 16384 px a side or 64 megapixels
  // (refused from the header, before any decoding).
  static std::optional<PasteboardData> makePNGThumbnail(const PasteboardData& image, int maxPixels);

 private:
  enum class BaselineKind { start, resume };
  struct PendingRecord {
    enum class Kind { imagePNG, rtfd, rtf, text } kind;
    PasteboardData data;
    std::string text;
  };

  // Everything below runs on queue_.
  template <class F>
  void onQueue(F&& work);
  void doStart(bool paused, double interval);
  void doStop();
  void doPause();
  void doResume();
  void readBaseline(BaselineKind kind);
  void completeBaseline(BaselineKind kind, std::uint64_t generation, std::optional<std::int64_t> count);
  void scheduleBaselineRetry(BaselineKind kind);
  void pollTick();
  void handleChangeCount(std::uint64_t generation, std::int64_t count, double elapsedMs);
  void handleReadFailure(std::uint64_t generation, std::exception_ptr error, std::optional<std::int64_t> count);
  void handleSnapshot(std::uint64_t generation, PasteboardSnapshot snapshot, double elapsedMs);
  bool checkForChanges(std::int64_t count);
  void processItems(const std::vector<PasteboardItemSnapshot>& items, TimePoint now);
  bool isCurrent(std::uint64_t generation) const { return generation == lifecycleGeneration_ && isRunning_ && !isPaused_; }
  void reportSlow(const std::string& operation, double elapsedMs, std::optional<int> items);
  static TimePoint now();

  Services services_;
  HistoryStore& store_;
  std::shared_ptr<runtime::SerialExecutor> queue_;
  std::shared_ptr<internal::RepeatingTimer> timer_;
  std::int64_t lastChangeCount_ = -1;
  std::string lastCapturedSignature_;
  bool isRunning_ = false;
  std::optional<TimePoint> lastRecordTimestamp_;       // none: the distant past
  std::optional<TimePoint> userInteractionTimestamp_;
  bool isPaused_ = false;
  bool isPasteboardReadInFlight_ = false;
  bool isPasteboardBaselineReady_ = false;
  int baselineRetryAttempt_ = 0;
  ClipboardHistorySnapshotRetryPolicy snapshotRetryPolicy_;
  std::uint64_t lifecycleGeneration_ = 0;
};

}  // namespace zorel
