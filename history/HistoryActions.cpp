#include "history/HistoryActions.h"

#include <chrono>

#include "diagnostics/DebugLogger.h"
#include "history/HistoryRecords.h"
#include "history/HistoryStore.h"
#include "platform/pasteboard/PasteboardTypes.h"
#include "runtime/Cancellation.h"
#include "runtime/Runtime.h"
#include "runtime/Sleep.h"

namespace zorel {

namespace {

constexpr std::string_view kSource = "HistoryActions";
// A flattened rich-text directory keeps the name the rest of the world knows it by.
constexpr std::string_view kFlatRtfd = "com.apple.flat-rtfd";

PasteboardData bytes(std::string_view s) { return PasteboardData(s.begin(), s.end()); }

PasteboardRepresentationSnapshot representation(std::string_view type, PasteboardData data) {
  return {std::string(type), std::move(data)};
}

}  // namespace

std::optional<platform::Uuid> PasteLastTranscriptionRequestGate::begin() {
  if (active_) return std::nullopt;
  active_ = platform::Uuid::random();
  return active_;
}

void PasteLastTranscriptionRequestGate::finish(const platform::Uuid& id) {
  if (active_ == id) active_.reset();
}

HistoryActions::HistoryActions(Services services, HistoryStore& store) : services_(std::move(services)), store_(store) {
  if (!services_.now) services_.now = [] { return std::chrono::steady_clock::now(); };
  if (!services_.noteUserInteraction) services_.noteUserInteraction = [] {};
  if (!services_.practiceCaptures) services_.practiceCaptures = [] { return false; };
}

PasteboardRepresentationSnapshot HistoryActions::historyOriginRepresentation() {
  return representation(historyOriginPasteboardType, bytes(platform::Uuid::random().toString()));
}

void HistoryActions::pasteLastTranscription() {
  const auto id = gate_.begin();
  if (!id) return;
  const auto latest = store_.latestTranscription();
  if (!latest || latest->text.empty()) {
    gate_.finish(*id);
    return;
  }
  if (services_.practiceCaptures()) {
    gate_.finish(*id);
    if (services_.practicePastedLast) services_.practicePastedLast(latest->text);
    return;
  }
  const auto pid = services_.frontmostPid ? services_.frontmostPid() : std::nullopt;
  if (!pid) {
    gate_.finish(*id);
    return;
  }
  const auto requested = services_.now();
  services_.noteUserInteraction();
  auto deliver = [this, id = *id, pid = *pid, text = latest->text, requested]() -> runtime::Task<void> {
    try {
      if (services_.deliverPasteLast) co_await services_.deliverPasteLast(text, pid, requested, kPasteLastTargetWindow);
    } catch (...) {
      // The insertion service reports its own failures; the gate must open again.
    }
    gate_.finish(id);
  };
  runtime::spawnOnMain(std::move(deliver));
  if (latest->id) store_.touchTranscription(*latest->id);
}

runtime::Task<void> HistoryActions::pasteLastTranscriptionWhenFrontmost(pid_t pid) {
  const auto inFront = [&] { return services_.frontmostPid && services_.frontmostPid() == pid; };
  for (int sleeps = 0; !inFront() && sleeps < 20; ++sleeps) {
    try {
      co_await runtime::sleepFor(std::chrono::milliseconds(25));
    } catch (const runtime::CancellationError&) {
    }
  }
  if (inFront()) pasteLastTranscription();
}

runtime::Task<bool> HistoryActions::writeText(std::string text, std::string pasteboardName) {
  services_.noteUserInteraction();
  PasteboardRestorableItemSnapshot item;
  item.representations.push_back(representation(platform::pasteboard_type::kUtf8String, bytes(text)));
  item.representations.push_back(historyOriginRepresentation());
  std::vector<PasteboardRestorableItemSnapshot> items;
  items.push_back(std::move(item));
  co_return co_await writeItems(std::move(items), std::move(pasteboardName));
}

runtime::Task<bool> HistoryActions::copyToClipboard(std::string text) {
  co_return co_await writeText(std::move(text), std::string(kGeneralPasteboard));
}

runtime::Task<bool> HistoryActions::writeClipboardEntry(const ClipboardEntry& entry, std::string pasteboardName) {
  services_.noteUserInteraction();
  PasteboardRestorableItemSnapshot item;
  const std::string& type = entry.contentType();
  const auto withText = [&] {
    if (!entry.text().empty())
      item.representations.push_back(representation(platform::pasteboard_type::kUtf8String, bytes(entry.text())));
  };
  bool missing = false;
  if (type == ClipboardEntry::kRtf || type == ClipboardEntry::kRtfd) {
    auto rtf = entry.rtfData();
    if (rtf) {
      item.representations.push_back(
          representation(type == ClipboardEntry::kRtf ? platform::pasteboard_type::kRtf : kFlatRtfd, std::move(*rtf)));
      withText();
    }
    missing = !rtf;
  } else if (type == ClipboardEntry::kImage) {
    auto png = entry.imageData();
    if (png) item.representations.push_back(representation(platform::pasteboard_type::kPng, std::move(*png)));
    missing = !png;
  } else {
    item.representations.push_back(representation(platform::pasteboard_type::kUtf8String, bytes(entry.text())));
  }
  if (missing) {
    DebugLogger::shared().log("Failed to populate pasteboard for entry type: " + type, DebugLogger::LogLevel::error,
                              kSource);
    co_return false;
  }
  item.representations.push_back(historyOriginRepresentation());
  std::vector<PasteboardRestorableItemSnapshot> items;
  items.push_back(std::move(item));
  co_return co_await writeItems(std::move(items), std::move(pasteboardName));
}

runtime::Task<bool> HistoryActions::writeItems(std::vector<PasteboardRestorableItemSnapshot> items,
                                               std::string pasteboardName) {
  bool result = false;
  const auto owner = co_await services_.acquireClipboard();
  if (owner) {
    result = co_await populatePasteboard(std::move(items), std::move(pasteboardName));
    services_.releaseClipboard(*owner);
  }
  if (runtime::isCancelled()) co_return false;
  co_return result;
}

runtime::Task<bool> HistoryActions::populatePasteboard(std::vector<PasteboardRestorableItemSnapshot> items,
                                                       std::string pasteboardName) {
  try {
    const auto result = co_await services_.writeItems(std::move(items), std::move(pasteboardName), kWriteTimeout);
    co_return result == WriteResult::succeeded;
  } catch (const runtime::CancellationError&) {
    co_return false;
  } catch (const std::exception& e) {
    DebugLogger::shared().log(std::string("Failed to populate pasteboard: ") + e.what(), DebugLogger::LogLevel::error,
                              kSource);
    co_return false;
  }
}

}  // namespace zorel
