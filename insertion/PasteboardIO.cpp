#include "insertion/PasteboardIO.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <thread>

#include "platform/pasteboard/PasteboardShims.h"
#include "platform/pasteboard/PasteboardTypes.h"
#include "runtime/Cancellation.h"
#include "runtime/Runtime.h"
#include "runtime/Sleep.h"

namespace zorel {
namespace {

namespace type = platform::pasteboard_type;
using platform::Pasteboard;
using platform::PasteboardItem;

PasteboardData bytesOf(std::string_view text) { return PasteboardData(text.begin(), text.end()); }

bool containsPromise(std::string_view type) {
  std::string lower(type);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.find("promise") != std::string::npos;
}

bool carries(const std::vector<std::string>& types, std::string_view type) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

// The representations a selective snapshot keeps of an item: one file or
// image flavour at most, then every text flavour.
std::vector<std::string> selectTypes(const std::vector<std::string>& types) {
  std::vector<std::string> text;
  for (std::string_view t : {type::kString, type::kRtfd, type::kRtf, type::kHtml}) {
    if (carries(types, t)) text.emplace_back(t);
  }
  auto with = [&](std::string_view first) {
    std::vector<std::string> chosen{std::string(first)};
    chosen.insert(chosen.end(), text.begin(), text.end());
    return chosen;
  };
  if (carries(types, type::kFileUrl)) return with(type::kFileUrl);
  if (carries(types, type::kFileNameList)) return with(type::kFileNameList);
  if (std::any_of(types.begin(), types.end(), [](const std::string& t) { return containsPromise(t); })) return {};
  for (std::string_view t : {type::kPng, type::kTiff, type::kPdf, type::kUrl}) {
    if (carries(types, t)) return with(t);
  }
  return text;
}

std::int64_t readCount(const Pasteboard& pasteboard) {
  return guardedPasteboardChangeCount(pasteboard, kPasteboardChangeCountSentinel);
}

runtime::Task<void> waitForReceiver(double seconds) {
  // The receiving application always gets the whole delay: neither the
  // transaction's cancellation nor its deadline shortens it.
  try {
    co_await runtime::sleepNanoseconds(deadlineNanoseconds(seconds));
  } catch (const runtime::CancellationError&) {
  }
}

}  // namespace

bool isClipboardMarkerType(const std::vector<std::string>& types) {
  return std::any_of(types.begin(), types.end(), [](const std::string& t) {
    return std::find(transientMarkerTypes.begin(), transientMarkerTypes.end(), t) != transientMarkerTypes.end();
  });
}

ClipboardItemClass classifyClipboardItemTypes(const std::vector<std::string>& types) {
  const bool hasText = carries(types, type::kString);
  if (std::any_of(types.begin(), types.end(), [](const std::string& t) { return containsPromise(t); })) {
    return hasText ? ClipboardItemClass::text : ClipboardItemClass::none;
  }
  if (carries(types, type::kPng)) return ClipboardItemClass::png;
  if (carries(types, type::kTiff)) return ClipboardItemClass::tiff;
  if (carries(types, type::kRtfd)) return ClipboardItemClass::rtfd;
  if (carries(types, type::kRtf)) return ClipboardItemClass::rtf;
  return hasText ? ClipboardItemClass::text : ClipboardItemClass::none;
}

PasteboardIO::PasteboardIO(Opener open, Clock clock) : open_(std::move(open)), clock_(std::move(clock)) {
  if (!clock_.now) clock_.now = [] { return std::chrono::steady_clock::now(); };
  if (!clock_.blockingSleep) clock_.blockingSleep = [](std::chrono::nanoseconds d) { std::this_thread::sleep_for(d); };
}

Pasteboard& PasteboardIO::open(std::string_view name) const {
  Pasteboard* pasteboard = open_ ? open_(name) : nullptr;
  if (!pasteboard) throw PasteboardIOError::unreadable();
  return *pasteboard;
}

std::int64_t PasteboardIO::currentChangeCount(std::string_view pasteboardName) const {
  platform::Pasteboard* pasteboard = open_ ? open_(pasteboardName) : nullptr;
  return pasteboard ? readCount(*pasteboard) : kPasteboardChangeCountSentinel;
}

std::string PasteboardIO::makeToken() {
  const auto id = RetainedOperationID::make();
  // Version 4, variant 1, as any UUID generator writes it.
  const std::uint64_t high = (id.high & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;
  const std::uint64_t low = (id.low & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
  char text[37];
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(high >> 32),
                static_cast<unsigned>((high >> 16) & 0xFFFF), static_cast<unsigned>(high & 0xFFFF),
                static_cast<unsigned>(low >> 48), static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
  return text;
}

PasteboardRestorableItemSnapshot PasteboardIO::insertionItem(std::string_view text, std::string_view token) {
  return {{{std::string(type::kString), bytesOf(text)},
           {std::string(historyOriginPasteboardType), bytesOf(token)},
           {std::string(transientPasteboardType), {}},
           {std::string(pasteboardSourceType), bytesOf(applicationPasteboardSource)}}};
}

// --- The lane ----------------------------------------------------------------

template <class T, class Body>
runtime::Task<T> PasteboardIO::withLane(Body body, double deadline, double laneWait) {
  auto timers = runtime::timerService();
  const auto limit = timers->now() + std::chrono::nanoseconds(deadlineNanoseconds(laneWait));
  for (;;) {
    bool busy = false;
    try {
      auto timeout = [] { return PasteboardIOError::timedOut(); };
      auto attempt = runRetainedOperation(gate_, LaneKey::appKitPasteboard, deadline, timeout, body);
      co_return co_await attempt;
    } catch (const RetainedOperationInFlightError&) {
      busy = true;
    }
    if (busy && timers->now() >= limit) throw PasteboardIOError::busy();
    co_await runtime::sleepFor(std::chrono::milliseconds(20));
  }
}

runtime::Task<std::int64_t> PasteboardIO::readChangeCount(std::string pasteboardName, double deadline) {
  auto body = [this, pasteboardName]() -> runtime::Task<std::int64_t> {
    const std::int64_t count = readCount(open(pasteboardName));
    if (count == kPasteboardChangeCountSentinel) throw PasteboardIOError::unreadable();
    co_return count;
  };
  auto lane = withLane<std::int64_t>(body, deadline, 0);
  co_return co_await lane;
}

runtime::Task<PasteboardSnapshot> PasteboardIO::readHistorySnapshot(std::string pasteboardName,
                                                                    std::optional<std::int64_t> expectedChangeCount,
                                                                    double deadline) {
  auto body = [this, pasteboardName, expectedChangeCount]() -> runtime::Task<PasteboardSnapshot> {
    co_return historySnapshot(open(pasteboardName), expectedChangeCount);
  };
  auto lane = withLane<PasteboardSnapshot>(body, deadline, 0);
  co_return co_await lane;
}

runtime::Task<PasteboardConditionalWriteResult> PasteboardIO::writeText(std::string text, std::string pasteboardName,
                                                                        double deadline) {
  std::vector<PasteboardRestorableItemSnapshot> items{
      {{{std::string(type::kString), bytesOf(text)}, {std::string(historyOriginPasteboardType), bytesOf(makeToken())}}}};
  auto write = writeItems(std::move(items), std::move(pasteboardName), deadline);
  co_return co_await write;
}

runtime::Task<PasteboardConditionalWriteResult> PasteboardIO::writeItems(
    std::vector<PasteboardRestorableItemSnapshot> items, std::string pasteboardName, double deadline) {
  auto body = [this, items = std::move(items), pasteboardName]() -> runtime::Task<PasteboardConditionalWriteResult> {
    co_return writeWithRollback(items, pasteboardName);
  };
  auto lane = withLane<PasteboardConditionalWriteResult>(body, deadline, 0);
  co_return co_await lane;
}

// --- The insertion transaction --------------------------------------------------

runtime::Task<ClipboardPasteResult> PasteboardIO::insertText(PasteboardInsertRequest request) {
  auto diagnostics = std::make_shared<PasteboardInsertionDiagnostics>();
  const auto start = std::chrono::steady_clock::now();
  std::exception_ptr failure;
  try {
    auto body = [this, request, diagnostics]() { return insertionBody(request, diagnostics); };
    auto lane = withLane<ClipboardPasteResult>(body, request.deadline, 0.4);
    co_return co_await lane;
  } catch (...) {
    failure = std::current_exception();
  }
  logInsertionFailure(failure, *diagnostics, start);
  std::rethrow_exception(failure);
}

void PasteboardIO::logInsertionFailure(std::exception_ptr error, const PasteboardInsertionDiagnostics& diagnostics,
                                       std::chrono::steady_clock::time_point start) const {
  std::string code = "unexpected_error";
  try {
    std::rethrow_exception(error);
  } catch (const PasteboardIOError& e) {
    code = std::string(e.code());
  } catch (const runtime::CancellationError&) {
    code = "cancelled";
  } catch (...) {
  }
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  logger_.error("Insertion failed: code=" + code + " stage=" + diagnostics.stage() +
                " elapsed_ms=" + std::to_string(elapsed));
}

runtime::Task<ClipboardPasteResult> PasteboardIO::insertionBody(
    PasteboardInsertRequest request, std::shared_ptr<PasteboardInsertionDiagnostics> diagnostics) {
  Pasteboard& pasteboard = open(request.pasteboardName);
  diagnostics->setStage("capturing_snapshot");
  const RestorableSnapshot saved = captureRestorableSnapshot(pasteboard, request.limits, true, diagnostics.get());

  diagnostics->setStage("staging_items");
  const std::vector<PasteboardItem> writeBackItems = makePasteboardItems(saved.items);
  const std::string token = makeToken();
  const std::vector<PasteboardItem> insertion = makePasteboardItems({insertionItem(request.text, token)});
  runtime::checkCancellation();

  diagnostics->setStage("injecting_text");
  const PasteboardConditionalWriteResult written = conditionalWrite(insertion, pasteboard, saved.changeCount, false);
  switch (written.kind) {
    case PasteboardConditionalWriteResult::Kind::stale:
      co_return ClipboardPasteResult::clipboardChanged;
    case PasteboardConditionalWriteResult::Kind::failed: {
      // The clear may have run: put the saved contents back, but only over our
      // own (partial) write.
      std::optional<std::int64_t> cleared = written.changeCount;
      if (!cleared) {
        if (guardedPasteboardDataForType(pasteboard, historyOriginPasteboardType) != bytesOf(token)) {
          throw PasteboardIOError::writeFailed();
        }
        const std::int64_t count = readCount(pasteboard);
        if (count == kPasteboardChangeCountSentinel) throw PasteboardIOError::writeFailed();
        cleared = count;
      }
      const WriteBackOutcome outcome = writeBack(pasteboard, writeBackItems, *cleared);
      if (outcome.kind == WriteBackOutcome::Kind::written) {
        std::lock_guard hold(republications_.lock());
        republications_.record(request.pasteboardName, saved.changeCount, outcome.changeCount);
      }
      throw PasteboardIOError::writeFailed();
    }
    case PasteboardConditionalWriteResult::Kind::succeeded:
    case PasteboardConditionalWriteResult::Kind::rolledBack:
      break;
  }
  const std::int64_t ownWrite = *written.changeCount;

  diagnostics->setStage("preparing_target");
  try {
    co_await runtime::sleepNanoseconds(deadlineNanoseconds(request.preparationDelay));
  } catch (const runtime::CancellationError&) {
  }
  auto finish = [&](bool posted) {
    return finishWithWriteBack(pasteboard, request.pasteboardName, writeBackItems, ownWrite, saved.changeCount, token,
                               posted, *diagnostics);
  };
  if (runtime::isCancelled()) co_return finish(false);

  bool ready = false;
  try {
    ready = co_await request.prepareTarget();
  } catch (...) {
    ready = false;
  }
  const bool ours = readCount(pasteboard) == ownWrite &&
                    guardedPasteboardDataForType(pasteboard, historyOriginPasteboardType) == bytesOf(token);
  if (!ours || guardedPasteboardStringForType(pasteboard, type::kString) != request.text || !ready ||
      runtime::isCancelled()) {
    co_return finish(false);
  }

  diagnostics->setStage("posting_command");
  bool posted = false;
  try {
    auto post = request.postCommand(request.pasteboardName, ownWrite);
    posted = co_await post;
  } catch (...) {
    posted = false;
  }
  if (!posted) co_return finish(false);

  diagnostics->setStage("waiting_for_receiver");
  const double delay = request.restorationDelay;
  auto receiver = runtime::spawnDetached([delay] { return waitForReceiver(delay); });
  co_await receiver;
  co_return finish(true);
}

ClipboardPasteResult PasteboardIO::finishWithWriteBack(Pasteboard& pasteboard, const std::string& pasteboardName,
                                                       const std::vector<PasteboardItem>& writeBackItems,
                                                       std::int64_t ownWrite, std::int64_t snapshotCount,
                                                       const std::string& token, bool posted,
                                                       PasteboardInsertionDiagnostics& diagnostics) {
  const bool ours = readCount(pasteboard) == ownWrite &&
                    guardedPasteboardDataForType(pasteboard, historyOriginPasteboardType) == bytesOf(token);
  if (!ours) return posted ? ClipboardPasteResult::commandPosted : ClipboardPasteResult::clipboardChanged;
  diagnostics.setStage("restoring_clipboard");
  if (!restoreAfterInsertion(pasteboard, pasteboardName, writeBackItems, ownWrite, snapshotCount)) {
    return ClipboardPasteResult::restorationFailed;
  }
  return posted ? ClipboardPasteResult::commandPosted : ClipboardPasteResult::notPosted;
}

// --- Snapshots, writes and write-backs ----------------------------------------

PasteboardIO::RestorableSnapshot PasteboardIO::captureRestorableSnapshot(const Pasteboard& pasteboard,
                                                                         const PasteboardSnapshotLimits& limits,
                                                                         bool selective,
                                                                         PasteboardInsertionDiagnostics* diagnostics) {
  RestorableSnapshot snapshot;
  snapshot.changeCount = readCount(pasteboard);
  if (snapshot.changeCount == kPasteboardChangeCountSentinel) throw PasteboardIOError::unreadable();
  const auto items = guardedPasteboardItems(pasteboard);
  if (!items) throw PasteboardIOError::unreadable();
  if (static_cast<std::int64_t>(items->size()) > limits.maxItems) {
    throw PasteboardIOError::tooManyItems(static_cast<std::int64_t>(items->size()));
  }
  std::int64_t total = 0;
  for (const PasteboardItem& item : *items) {
    runtime::checkCancellation();
    const auto types = guardedPasteboardItemTypes(item);
    if (!types || types->empty()) throw PasteboardIOError::unreadable();
    if (static_cast<std::int64_t>(types->size()) > limits.maxTypesPerItem) {
      throw PasteboardIOError::tooManyTypes(static_cast<std::int64_t>(types->size()));
    }
    std::vector<std::string> toSave;
    if (selective) {
      toSave = selectTypes(*types);
      if (toSave.empty()) throw PasteboardIOError::unsupportedContent();
    } else {
      for (const auto& t : *types) {
        if (containsPromise(t)) throw PasteboardIOError::promisedRepresentation(t);
      }
      toSave = *types;
    }
    PasteboardRestorableItemSnapshot saved;
    for (const std::string& t : toSave) {
      runtime::checkCancellation();
      if (diagnostics) diagnostics->setStage("reading_" + t);
      auto data = guardedPasteboardItemDataForType(item, t);
      if (!data) throw PasteboardIOError::unreadable();
      const auto length = static_cast<std::int64_t>(data->size());
      if (length > limits.maxRepresentationBytes) throw PasteboardIOError::representationTooLarge(t, length);
      total += length;
      if (total > limits.maxTotalBytes) throw PasteboardIOError::snapshotTooLarge(total);
      saved.representations.push_back({t, std::move(*data)});
    }
    if (selective) {
      for (std::string_view marker : preservedMarkerTypes) {
        if (carries(*types, marker)) saved.representations.push_back({std::string(marker), {}});
      }
      // A password manager's hint keeps its value ("secret"): written back
      // empty it would no longer keep the item out of clipboard histories.
      if (carries(*types, kdePasswordManagerHintType)) {
        auto hint = guardedPasteboardItemDataForType(item, kdePasswordManagerHintType);
        saved.representations.push_back({std::string(kdePasswordManagerHintType),
                                         hint && hint->size() <= 64 ? *hint : bytesOf("secret")});
      }
    }
    snapshot.items.push_back(std::move(saved));
  }
  const std::int64_t after = readCount(pasteboard);
  if (after == kPasteboardChangeCountSentinel) throw PasteboardIOError::unreadable();
  if (after != snapshot.changeCount) throw PasteboardIOError::changedDuringRead();
  return snapshot;
}

std::vector<PasteboardItem> PasteboardIO::makePasteboardItems(const std::vector<PasteboardRestorableItemSnapshot>& items) {
  std::vector<PasteboardItem> built;
  built.reserve(items.size());
  for (const auto& snapshot : items) {
    PasteboardItem item;
    for (const auto& representation : snapshot.representations) {
      if (!guardedPasteboardItemSetDataForType(item, representation.data, representation.typeRawValue)) {
        throw PasteboardIOError::writeFailed();
      }
    }
    built.push_back(std::move(item));
  }
  return built;
}

PasteboardConditionalWriteResult PasteboardIO::conditionalWrite(const std::vector<PasteboardItem>& items,
                                                                Pasteboard& pasteboard,
                                                                std::optional<std::int64_t> expectedChangeCount,
                                                                bool unconditional) {
  std::int64_t cleared = kPasteboardChangeCountSentinel;
  const bool requireMatch = !unconditional && expectedChangeCount.has_value();
  const auto answer = guardedPasteboardConditionalReplace(pasteboard, items, requireMatch,
                                                          expectedChangeCount.value_or(0), &cleared);
  const bool known = cleared != kPasteboardChangeCountSentinel;
  switch (answer) {
    case PasteboardReplaceResult::written:
      if (!known) throw PasteboardIOError::writeFailed();
      return PasteboardConditionalWriteResult::succeeded(cleared);
    case PasteboardReplaceResult::stale:
      return PasteboardConditionalWriteResult::stale();
    case PasteboardReplaceResult::writeFailed:
      return PasteboardConditionalWriteResult::failed(known ? std::optional<std::int64_t>(cleared) : std::nullopt);
  }
  return PasteboardConditionalWriteResult::failed();
}

PasteboardIO::WriteBackOutcome PasteboardIO::writeBack(Pasteboard& pasteboard, const std::vector<PasteboardItem>& items,
                                                       std::int64_t expectedChangeCount) const {
  const auto windowEnd = clock_.now() + std::chrono::seconds(15);
  auto pause = std::chrono::milliseconds(20);
  std::int64_t expected = expectedChangeCount;
  for (;;) {
    std::int64_t cleared = kPasteboardChangeCountSentinel;
    const auto answer = guardedPasteboardConditionalReplace(pasteboard, items, true, expected, &cleared);
    const bool known = cleared != kPasteboardChangeCountSentinel;
    switch (answer) {
      case PasteboardReplaceResult::written:
        if (!known) throw PasteboardIOError::writeFailed();
        return {WriteBackOutcome::Kind::written, cleared};
      case PasteboardReplaceResult::stale:
        return {WriteBackOutcome::Kind::changed, 0};
      case PasteboardReplaceResult::writeFailed:
        break;
    }
    if (!known) return {WriteBackOutcome::Kind::countLost, 0};
    // This attempt's own clear moved the count.
    expected = cleared;
    if (clock_.now() >= windowEnd) return {WriteBackOutcome::Kind::windowEnded, expected};
    clock_.blockingSleep(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(250));
  }
}

PasteboardConditionalWriteResult PasteboardIO::writeWithRollback(const std::vector<PasteboardRestorableItemSnapshot>& items,
                                                                 const std::string& pasteboardName) {
  const std::vector<PasteboardItem> fresh = makePasteboardItems(items);
  Pasteboard& pasteboard = open(pasteboardName);
  std::optional<RestorableSnapshot> before;
  std::optional<std::vector<PasteboardItem>> rollback;
  try {
    before = captureRestorableSnapshot(pasteboard, {64, 32, 4 * 1024 * 1024, 8 * 1024 * 1024}, false);
    rollback = makePasteboardItems(before->items);
  } catch (const PasteboardIOError&) {
    // Without a readable snapshot the write goes ahead unconditionally and
    // cannot be rolled back.
  }
  runtime::checkCancellation();
  const auto written = conditionalWrite(fresh, pasteboard, before ? std::optional(before->changeCount) : std::nullopt,
                                        !before.has_value());
  if (written.kind != PasteboardConditionalWriteResult::Kind::failed || !written.changeCount) return written;
  const WriteBackOutcome outcome = writeBack(pasteboard, rollback ? *rollback : fresh, *written.changeCount);
  switch (outcome.kind) {
    case WriteBackOutcome::Kind::written:
      if (rollback) {
        std::lock_guard hold(republications_.lock());
        republications_.record(pasteboardName, before->changeCount, outcome.changeCount);
        return PasteboardConditionalWriteResult::rolledBack();
      }
      return PasteboardConditionalWriteResult::succeeded(outcome.changeCount);
    case WriteBackOutcome::Kind::changed:
    case WriteBackOutcome::Kind::countLost:
      return PasteboardConditionalWriteResult::failed();
    case WriteBackOutcome::Kind::windowEnded:
      return PasteboardConditionalWriteResult::failed(outcome.changeCount);
  }
  return PasteboardConditionalWriteResult::failed();
}

std::optional<std::int64_t> PasteboardIO::restoreAfterInsertion(Pasteboard& pasteboard, const std::string& pasteboardName,
                                                                const std::vector<PasteboardItem>& items,
                                                                std::int64_t ownWrite, std::int64_t snapshotChangeCount) {
  const WriteBackOutcome outcome = writeBack(pasteboard, items, ownWrite);
  if (outcome.kind != WriteBackOutcome::Kind::written) return std::nullopt;
  std::lock_guard hold(republications_.lock());
  republications_.record(pasteboardName, snapshotChangeCount, outcome.changeCount);
  return outcome.changeCount;
}

PasteboardSnapshot PasteboardIO::historySnapshot(const Pasteboard& pasteboard,
                                                 std::optional<std::int64_t> expectedChangeCount) {
  constexpr std::int64_t kMaxItems = 4, kMaxTypes = 32, kMaxTextBytes = 1048576, kMaxDataBytes = 12582912,
                         kMaxTotalBytes = 20971520;
  PasteboardSnapshot snapshot;
  snapshot.changeCount = readCount(pasteboard);
  if (snapshot.changeCount == kPasteboardChangeCountSentinel) throw PasteboardIOError::unreadable();
  if (expectedChangeCount && *expectedChangeCount != snapshot.changeCount) throw PasteboardIOError::changedDuringRead();
  const auto items = guardedPasteboardItems(pasteboard);
  if (!items) throw PasteboardIOError::unreadable();
  if (static_cast<std::int64_t>(items->size()) > kMaxItems) {
    throw PasteboardIOError::tooManyItems(static_cast<std::int64_t>(items->size()));
  }
  std::int64_t total = 0;
  for (const PasteboardItem& item : *items) {
    const auto types = guardedPasteboardItemTypes(item);
    if (!types) throw PasteboardIOError::unreadable();
    if (static_cast<std::int64_t>(types->size()) > kMaxTypes) {
      throw PasteboardIOError::tooManyTypes(static_cast<std::int64_t>(types->size()));
    }
    for (const auto& t : *types) {
      if (containsPromise(t)) throw PasteboardIOError::promisedRepresentation(t);
    }
    PasteboardItemSnapshot recorded;
    recorded.types = *types;
    recorded.hasOriginMarker = carries(*types, historyOriginPasteboardType);
    if (!recorded.hasOriginMarker && !isClipboardMarkerType(*types)) {
      auto readData = [&](std::string_view t) {
        auto data = guardedPasteboardItemDataForType(item, t);
        if (!data) throw PasteboardIOError::unreadable();
        const auto length = static_cast<std::int64_t>(data->size());
        if (length > kMaxDataBytes) throw PasteboardIOError::representationTooLarge(std::string(t), length);
        if (total + length > kMaxTotalBytes) throw PasteboardIOError::snapshotTooLarge(total + length);
        total += length;
        return std::move(*data);
      };
      switch (classifyClipboardItemTypes(*types)) {
        case ClipboardItemClass::png: recorded.png = readData(type::kPng); break;
        case ClipboardItemClass::tiff: recorded.tiff = readData(type::kTiff); break;
        case ClipboardItemClass::rtfd: recorded.rtfd = readData(type::kRtfd); break;
        case ClipboardItemClass::rtf: recorded.rtf = readData(type::kRtf); break;
        case ClipboardItemClass::text: {
          auto text = guardedPasteboardItemStringForType(item, type::kString);
          if (!text) throw PasteboardIOError::unreadable();
          if (static_cast<std::int64_t>(text->size()) > kMaxTextBytes) {
            throw PasteboardIOError::representationTooLarge(std::string(type::kString),
                                                            static_cast<std::int64_t>(text->size()));
          }
          recorded.text = std::move(*text);
          break;
        }
        case ClipboardItemClass::none: break;
      }
    }
    snapshot.items.push_back(std::move(recorded));
  }
  const std::int64_t after = readCount(pasteboard);
  if (after == kPasteboardChangeCountSentinel) throw PasteboardIOError::unreadable();
  if (after != snapshot.changeCount) throw PasteboardIOError::changedDuringRead();
  return snapshot;
}

}  // namespace zorel
