#include "history/ClipboardMonitor.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>
#include <cmath>
#include <set>

#include "history/HistoryStore.h"
#include "insertion/PasteboardIOError.h"
#include "platform/pasteboard/PasteboardTypes.h"
#include "runtime/RepeatingTimer.h"
#include "runtime/Runtime.h"
#include "runtime/SerialExecutor.h"
#include "runtime/Sleep.h"
#include "text/RichText.h"
#include "text/Unicode.h"

namespace zorel {

namespace {

namespace type = platform::pasteboard_type;

// The names the same kind goes by among Linux applications.
bool hasAny(const std::set<std::string_view>& types, std::initializer_list<std::string_view> names) {
  return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return types.contains(n); });
}

}  // namespace

PasteboardRepresentationKind ClipboardMonitor::classifyItemTypes(const std::vector<std::string>& list) {
  const std::set<std::string_view> types(list.begin(), list.end());
  if (hasAny(types, {type::kPng})) return PasteboardRepresentationKind::png;
  if (hasAny(types, {type::kTiff})) return PasteboardRepresentationKind::tiff;
  if (hasAny(types, {kFlatRTFDPasteboardType, type::kRtfd})) return PasteboardRepresentationKind::flatRTFD;
  if (hasAny(types, {type::kRtf, "application/rtf"})) return PasteboardRepresentationKind::rtf;
  if (hasAny(types, {type::kUtf8String, type::kString, "UTF8_STRING", "STRING", "TEXT"}))
    return PasteboardRepresentationKind::string;
  return PasteboardRepresentationKind::none;
}

std::optional<ClipboardContent> ClipboardMonitor::readItem(const PasteboardItemSnapshot& item) {
  if (item.png) return ClipboardContent{ClipboardContent::Image{*item.png, "png"}};
  if (item.tiff) return ClipboardContent{ClipboardContent::Image{*item.tiff, "tiff"}};
  if (item.rtfd) {
    if (auto plain = plainTextFromRichTextData(*item.rtfd, true))
      return ClipboardContent{ClipboardContent::Rtfd{{*item.rtfd, std::move(*plain)}}};
  }
  if (item.rtf) {
    if (auto plain = plainTextFromRichTextData(*item.rtf, false))
      return ClipboardContent{ClipboardContent::Rtf{{*item.rtf, std::move(*plain)}}};
  }
  if (item.text) {
    const std::string_view trimmed = text::trimWhiteSpace(*item.text);
    if (trimmed.empty()) return std::nullopt;
    return ClipboardContent{ClipboardContent::Text{std::string(trimmed)}};
  }
  return std::nullopt;
}

std::string ClipboardMonitor::contentSignature(std::string_view prefix, const PasteboardData& data) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  const auto mix = [&](std::uint8_t b) { h = (h ^ b) * 1099511628211ull; };
  for (char c : prefix) mix(static_cast<std::uint8_t>(c));
  const std::size_t n = std::min<std::size_t>(512, data.size());
  for (std::size_t i = 0; i < n; ++i) mix(data[i]);
  std::uint64_t length = data.size();
  for (int i = 0; i < 8; ++i) mix(static_cast<std::uint8_t>(length >> (8 * i)));
  return std::to_string(static_cast<std::int64_t>(h));
}

std::optional<PasteboardData> ClipboardMonitor::makePNGThumbnail(const PasteboardData& image, int maxPixels) {
  QByteArray bytes(reinterpret_cast<const char*>(image.data()), static_cast<qsizetype>(image.size()));
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  reader.setAllocationLimit(256);  // MiB; the size checks below come first
  const QSize size = reader.size();  // from the header only
  if (!size.isValid() || size.width() <= 0 || size.height() <= 0) return std::nullopt;
  if (size.width() > kMaxImageSide || size.height() > kMaxImageSide) return std::nullopt;
  if (static_cast<std::int64_t>(size.width()) * size.height() > kMaxImagePixels) return std::nullopt;
  QImage decoded = reader.read();
  if (decoded.isNull()) return std::nullopt;
  if (std::max(decoded.width(), decoded.height()) > maxPixels)
    decoded = decoded.scaled(maxPixels, maxPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QByteArray out;
  QBuffer sink(&out);
  if (!sink.open(QIODevice::WriteOnly)) return std::nullopt;
  QImageWriter writer(&sink, "png");
  if (!writer.write(decoded)) return std::nullopt;
  return PasteboardData(out.begin(), out.end());
}

// --- Retry policy ----------------------------------------------------------

bool ClipboardHistorySnapshotRetryPolicy::shouldAttempt(std::int64_t changeCount, TimePoint now) {
  if (failedChangeCount == changeCount) return retryAfter && now >= *retryAfter;
  *this = {};
  return true;
}

void ClipboardHistorySnapshotRetryPolicy::recordFailure(const std::exception_ptr& error, std::int64_t changeCount,
                                                        TimePoint now) {
  if (failedChangeCount != changeCount) {
    failures = 0;
    retryAfter.reset();
  }
  failedChangeCount = changeCount;
  std::optional<PasteboardIOError::Kind> kind;
  try {
    if (error) std::rethrow_exception(error);
  } catch (const PasteboardIOError& e) {
    kind = e.kind();
  } catch (...) {
  }
  using K = PasteboardIOError::Kind;
  if (kind == K::timedOut || kind == K::unreadable) {
    ++failures;
    if (failures == 1)
      retryAfter = now + std::chrono::seconds(5);
    else if (failures == 2)
      retryAfter = now + std::chrono::seconds(30);
    else
      retryAfter.reset();
  } else if (kind == K::busy || kind == K::changedDuringRead) {
    retryAfter = now + std::chrono::seconds(2);
  } else {
    retryAfter.reset();
  }
}

// --- The monitor -------------------------------------------------------------

ClipboardMonitor::ClipboardMonitor(Services services, HistoryStore& store)
    : services_(std::move(services)),
      store_(store),
      queue_(std::make_shared<runtime::SerialExecutor>(runtime::backgroundExecutor(), "clipboard-monitor")) {
  if (!services_.rateLimitInterval) services_.rateLimitInterval = [] { return 0.0; };
  if (!services_.isOwnRepublication) services_.isOwnRepublication = [](std::int64_t, std::int64_t) { return false; };
}

ClipboardMonitor::~ClipboardMonitor() {
  if (timer_) timer_->invalidate();
}

ClipboardMonitor::TimePoint ClipboardMonitor::now() { return runtime::timerService()->now(); }

template <class F>
void ClipboardMonitor::onQueue(F&& work) {
  std::weak_ptr<ClipboardMonitor> weak = weak_from_this();
  auto job = [weak, work = std::forward<F>(work)]() mutable -> runtime::Task<void> {
    if (auto self = weak.lock()) work(*self);
    co_return;
  };
  runtime::spawn(queue_, std::move(job));
}

void ClipboardMonitor::start(bool paused, double interval) {
  onQueue([paused, interval](ClipboardMonitor& m) { m.doStart(paused, interval); });
}
void ClipboardMonitor::stop() {
  onQueue([](ClipboardMonitor& m) { m.doStop(); });
}
void ClipboardMonitor::pause() {
  onQueue([](ClipboardMonitor& m) { m.doPause(); });
}
void ClipboardMonitor::resume() {
  onQueue([](ClipboardMonitor& m) { m.doResume(); });
}
void ClipboardMonitor::noteUserInteraction() {
  onQueue([](ClipboardMonitor& m) { m.userInteractionTimestamp_ = now(); });
}

void ClipboardMonitor::doStart(bool paused, double interval) {
  if (isRunning_) return;
  isRunning_ = true;
  isPaused_ = paused;
  lastChangeCount_ = -1;
  snapshotRetryPolicy_ = {};
  isPasteboardBaselineReady_ = false;
  baselineRetryAttempt_ = 0;
  ++lifecycleGeneration_;
  if (!timer_) {
    std::weak_ptr<ClipboardMonitor> weak = weak_from_this();
    const auto period = std::chrono::nanoseconds(static_cast<std::int64_t>(std::max(interval, 0.05) * 1e9));
    timer_ = internal::RepeatingTimer::schedule(runtime::timerService(), period, [weak] {
      if (auto self = weak.lock()) self->onQueue([](ClipboardMonitor& m) { m.pollTick(); });
    });
    pollTick();  // the first deadline is now
  }
  if (!paused) readBaseline(BaselineKind::start);
}

void ClipboardMonitor::doStop() {
  if (timer_) timer_->invalidate();
  timer_.reset();
  isRunning_ = false;
  isPaused_ = false;
  lastChangeCount_ = -1;
  snapshotRetryPolicy_ = {};
  isPasteboardReadInFlight_ = false;
  isPasteboardBaselineReady_ = false;
  baselineRetryAttempt_ = 0;
  ++lifecycleGeneration_;
}

void ClipboardMonitor::doPause() {
  if (!isRunning_ || isPaused_) return;
  isPaused_ = true;
  snapshotRetryPolicy_ = {};
  isPasteboardReadInFlight_ = false;
  isPasteboardBaselineReady_ = false;
  baselineRetryAttempt_ = 0;
  ++lifecycleGeneration_;
}

void ClipboardMonitor::doResume() {
  if (!isRunning_ || !isPaused_) return;
  ++lifecycleGeneration_;
  baselineRetryAttempt_ = 0;
  readBaseline(BaselineKind::resume);
}

void ClipboardMonitor::readBaseline(BaselineKind kind) {
  const std::uint64_t generation = lifecycleGeneration_;
  std::weak_ptr<ClipboardMonitor> weak = weak_from_this();
  auto read = services_.readChangeCount;
  auto job = [weak, read, kind, generation]() -> runtime::Task<void> {
    std::optional<std::int64_t> count;
    try {
      count = co_await read(kChangeCountTimeout);
    } catch (...) {
    }
    if (auto self = weak.lock())
      self->onQueue([kind, generation, count](ClipboardMonitor& m) { m.completeBaseline(kind, generation, count); });
  };
  runtime::spawnOnMain(std::move(job), runtime::TaskPriority::utility);
}

void ClipboardMonitor::completeBaseline(BaselineKind kind, std::uint64_t generation, std::optional<std::int64_t> count) {
  const bool pausedAsExpected = kind == BaselineKind::resume ? isPaused_ : !isPaused_;
  if (generation != lifecycleGeneration_ || !isRunning_ || !pausedAsExpected) return;
  if (!count) {
    isPasteboardBaselineReady_ = false;
    scheduleBaselineRetry(kind);
    return;
  }
  lastChangeCount_ = *count;
  isPasteboardBaselineReady_ = true;
  baselineRetryAttempt_ = 0;
  if (kind == BaselineKind::resume) isPaused_ = false;
}

void ClipboardMonitor::scheduleBaselineRetry(BaselineKind kind) {
  baselineRetryAttempt_ = std::min(baselineRetryAttempt_ + 1, 5);
  const double delay = std::min(0.5 * std::pow(2.0, baselineRetryAttempt_ - 1), 8.0);
  const std::uint64_t generation = lifecycleGeneration_;
  std::weak_ptr<ClipboardMonitor> weak = weak_from_this();
  auto wait = [weak, kind, generation, delay]() -> runtime::Task<void> {
    co_await runtime::sleepFor(std::chrono::nanoseconds(static_cast<std::int64_t>(delay * 1e9)));
    if (auto self = weak.lock()) {
      self->onQueue([kind, generation](ClipboardMonitor& m) {
        const bool pausedAsExpected = kind == BaselineKind::resume ? m.isPaused_ : !m.isPaused_;
        if (generation == m.lifecycleGeneration_ && m.isRunning_ && !m.isPasteboardBaselineReady_ && pausedAsExpected)
          m.readBaseline(kind);
      });
    }
  };
  runtime::spawn(queue_, std::move(wait));
}

void ClipboardMonitor::pollTick() {
  if (!isRunning_ || isPaused_ || !isPasteboardBaselineReady_ || isPasteboardReadInFlight_) return;
  isPasteboardReadInFlight_ = true;
  const std::uint64_t generation = lifecycleGeneration_;
  std::weak_ptr<ClipboardMonitor> weak = weak_from_this();
  auto read = services_.readChangeCount;
  auto job = [weak, read, generation]() -> runtime::Task<void> {
    const auto started = now();
    std::optional<std::int64_t> count;
    std::exception_ptr error;
    try {
      count = co_await read(kChangeCountTimeout);
    } catch (...) {
      error = std::current_exception();
    }
    const double ms = std::chrono::duration<double, std::milli>(now() - started).count();
    auto self = weak.lock();
    if (!self) co_return;
    if (count)
      self->onQueue([generation, c = *count, ms](ClipboardMonitor& m) { m.handleChangeCount(generation, c, ms); });
    else
      self->onQueue([generation, error](ClipboardMonitor& m) { m.handleReadFailure(generation, error, std::nullopt); });
  };
  runtime::spawnOnMain(std::move(job), runtime::TaskPriority::utility);
}

void ClipboardMonitor::handleChangeCount(std::uint64_t generation, std::int64_t count, double elapsedMs) {
  if (!isCurrent(generation)) return;
  reportSlow("monitor.change_count", elapsedMs, std::nullopt);
  if (!snapshotRetryPolicy_.shouldAttempt(count, now()) || !checkForChanges(count)) {
    isPasteboardReadInFlight_ = false;
    return;
  }
  std::weak_ptr<ClipboardMonitor> weak = weak_from_this();
  auto capture = services_.captureSnapshot;
  auto job = [weak, capture, generation, count]() -> runtime::Task<void> {
    const auto started = now();
    std::optional<PasteboardSnapshot> snapshot;
    std::exception_ptr error;
    try {
      snapshot = co_await capture(count, kSnapshotTimeout);
    } catch (...) {
      error = std::current_exception();
    }
    const double ms = std::chrono::duration<double, std::milli>(now() - started).count();
    auto self = weak.lock();
    if (!self) co_return;
    if (snapshot)
      self->onQueue([generation, s = std::move(*snapshot), ms](ClipboardMonitor& m) mutable {
        m.handleSnapshot(generation, std::move(s), ms);
      });
    else
      self->onQueue([generation, error, count](ClipboardMonitor& m) { m.handleReadFailure(generation, error, count); });
  };
  runtime::spawnOnMain(std::move(job), runtime::TaskPriority::utility);
}

bool ClipboardMonitor::checkForChanges(std::int64_t count) {
  if (count == lastChangeCount_) return false;
  const bool own = services_.isOwnRepublication(count, lastChangeCount_);
  lastChangeCount_ = count;
  if (own) return false;
  double limit = services_.rateLimitInterval();
  if (!(limit > 0)) limit = 2.5;
  const auto t = now();
  const auto seconds = [&](const std::optional<TimePoint>& since) {
    return since ? std::chrono::duration<double>(t - *since).count() : std::numeric_limits<double>::infinity();
  };
  const double sinceRecord = seconds(lastRecordTimestamp_);
  const double sinceInteraction = seconds(userInteractionTimestamp_);
  return limit <= sinceRecord || (sinceInteraction <= 5.0 && 0.5 * limit <= sinceRecord);
}

void ClipboardMonitor::handleReadFailure(std::uint64_t generation, std::exception_ptr error,
                                         std::optional<std::int64_t> count) {
  if (!isCurrent(generation)) return;
  isPasteboardReadInFlight_ = false;
  if (count) {
    snapshotRetryPolicy_.recordFailure(error, *count, now());
    lastChangeCount_ = -1;
  }
}

void ClipboardMonitor::handleSnapshot(std::uint64_t generation, PasteboardSnapshot snapshot, double elapsedMs) {
  if (!isCurrent(generation)) return;
  isPasteboardReadInFlight_ = false;
  reportSlow("monitor.snapshot", elapsedMs, static_cast<int>(snapshot.items.size()));
  processItems(snapshot.items, now());
}

void ClipboardMonitor::processItems(const std::vector<PasteboardItemSnapshot>& items, TimePoint at) {
  if (items.empty()) return;
  std::vector<PendingRecord> pending;
  const auto has = [](const PasteboardItemSnapshot& item, std::string_view type) {
    return std::find(item.types.begin(), item.types.end(), type) != item.types.end();
  };
  const auto accept = [&](std::string signature) {
    if (signature == lastCapturedSignature_) return false;
    lastCapturedSignature_ = std::move(signature);
    lastRecordTimestamp_ = at;
    return true;
  };
  for (const auto& item : items) {
    if (has(item, historyOriginPasteboardType)) continue;
    if (has(item, concealedPasteboardType) || has(item, transientPasteboardType) ||
        has(item, autoGeneratedPasteboardType))
      continue;
    auto content = readItem(item);
    if (!content) continue;
    if (auto* image = std::get_if<ClipboardContent::Image>(&content->value)) {
      std::string signature = contentSignature(image->format + ":", image->data);
      if (signature == lastCapturedSignature_) continue;
      auto png = makePNGThumbnail(image->data, kMaxThumbnailPixels);
      if (!png) continue;
      accept(std::move(signature));
      pending.push_back({PendingRecord::Kind::imagePNG, std::move(*png), {}});
    } else if (auto* rtfd = std::get_if<ClipboardContent::Rtfd>(&content->value)) {
      if (accept(contentSignature("rtfd:", rtfd->data)))
        pending.push_back({PendingRecord::Kind::rtfd, rtfd->data, rtfd->plainText});
    } else if (auto* rtf = std::get_if<ClipboardContent::Rtf>(&content->value)) {
      if (accept(contentSignature("rtf:", rtf->data)))
        pending.push_back({PendingRecord::Kind::rtf, rtf->data, rtf->plainText});
    } else if (auto* text = std::get_if<ClipboardContent::Text>(&content->value)) {
      if (accept(contentSignature("txt:", PasteboardData(text->text.begin(), text->text.end()))))
        pending.push_back({PendingRecord::Kind::text, {}, text->text});
    }
  }
  if (pending.empty()) return;
  std::weak_ptr<ClipboardMonitor> weak = weak_from_this();
  auto record = [weak, pending = std::move(pending)]() -> runtime::Task<void> {
    auto self = weak.lock();
    if (!self) co_return;
    const auto app = self->services_.frontmostAppName ? self->services_.frontmostAppName() : std::nullopt;
    for (const auto& r : pending) {
      switch (r.kind) {
        case PendingRecord::Kind::imagePNG: self->store_.recordClipboardImage(r.data, app); break;
        case PendingRecord::Kind::rtfd: self->store_.recordClipboardRichText(r.data, r.text, app, "rtfd"); break;
        case PendingRecord::Kind::rtf: self->store_.recordClipboardRichText(r.data, r.text, app, "rtf"); break;
        case PendingRecord::Kind::text: self->store_.recordClipboardText(r.text, app); break;
      }
    }
  };
  runtime::spawnOnMain(std::move(record));
}

void ClipboardMonitor::reportSlow(const std::string& operation, double elapsedMs, std::optional<int> items) {
  if (!(elapsedMs > kSlowReadMs) || !services_.reportSlowRead) return;
  services_.reportSlowRead(operation, std::lround(elapsedMs), items);
}

}  // namespace zorel
