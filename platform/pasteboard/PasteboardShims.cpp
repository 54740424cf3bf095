#include "platform/pasteboard/PasteboardShims.h"

#include <utility>

#include "platform/log/ExceptionDescription.h"
#include "platform/log/UnifiedLog.h"

namespace zorel {

namespace {

const platform::Logger& catcherLog() {
  static const platform::Logger log("com.tolqa.zorel2", "PasteboardExceptionCatcher");
  return log;
}

void logCaught(std::string_view operation) {
  const auto d = internal::describeCurrentException();
  std::string line = "[Zorel][PasteboardExceptionCatcher] ";
  line.append(operation).append(" raised ").append(d.name).append(": ").append(internal::reasonOrPlaceholder(d));
  catcherLog().error(line);
}

// Runs `body`; on any exception logs it under `operation` and returns `fallback`.
template <typename R, typename F>
R guarded(std::string_view operation, R fallback, F&& body) {
  try {
    return std::forward<F>(body)();
  } catch (...) {
    logCaught(operation);
    return fallback;
  }
}

}  // namespace

std::int64_t guardedPasteboardChangeCount(const platform::Pasteboard& pasteboard, std::int64_t fallback) {
  return guarded("changeCount", fallback, [&] { return pasteboard.changeCount(); });
}

std::optional<std::string> guardedPasteboardStringForType(const platform::Pasteboard& pasteboard,
                                                          std::string_view type) {
  return guarded("stringForType:", std::optional<std::string>{}, [&] { return pasteboard.stringForType(type); });
}

std::optional<platform::PasteboardData> guardedPasteboardDataForType(const platform::Pasteboard& pasteboard,
                                                                     std::string_view type) {
  return guarded("dataForType:", std::optional<platform::PasteboardData>{},
                 [&] { return pasteboard.dataForType(type); });
}

bool guardedPasteboardClearContents(platform::Pasteboard& pasteboard) {
  return guarded("clearContents", false, [&] {
    pasteboard.clearContents();
    return true;
  });
}

bool guardedPasteboardSetStringForType(platform::Pasteboard& pasteboard, std::string_view text,
                                       std::string_view type) {
  return guarded("setString:forType:", false, [&] { return pasteboard.setStringForType(text, type); });
}

bool guardedPasteboardSetDataForType(platform::Pasteboard& pasteboard, const platform::PasteboardData& data,
                                     std::string_view type) {
  return guarded("setData:forType:", false, [&] { return pasteboard.setDataForType(data, type); });
}

std::optional<std::vector<platform::PasteboardItem>> guardedPasteboardItems(const platform::Pasteboard& pasteboard) {
  return guarded("pasteboardItems", std::optional<std::vector<platform::PasteboardItem>>{},
                 [&] { return std::optional(pasteboard.pasteboardItems()); });
}

std::optional<std::vector<std::string>> guardedPasteboardItemTypes(const platform::PasteboardItem& item) {
  return guarded("item.types", std::optional<std::vector<std::string>>{},
                 [&] { return std::optional(item.types()); });
}

std::optional<std::string> guardedPasteboardItemStringForType(const platform::PasteboardItem& item,
                                                              std::string_view type) {
  return guarded("item.stringForType:", std::optional<std::string>{}, [&] { return item.stringForType(type); });
}

std::optional<platform::PasteboardData> guardedPasteboardItemDataForType(const platform::PasteboardItem& item,
                                                                         std::string_view type) {
  return guarded("item.dataForType:", std::optional<platform::PasteboardData>{},
                 [&] { return item.dataForType(type); });
}

bool guardedPasteboardItemSetDataForType(platform::PasteboardItem& item, const platform::PasteboardData& data,
                                         std::string_view type) {
  return guarded("item.setData:forType:", false, [&] { return item.setDataForType(data, type); });
}

PasteboardReplaceResult guardedPasteboardConditionalReplace(platform::Pasteboard& pasteboard,
                                                            const std::vector<platform::PasteboardItem>& objects,
                                                            bool requireMatch, std::int64_t expectedChangeCount,
                                                            std::int64_t* newChangeCount) {
  return guarded("conditional clear/writeObjects:", PasteboardReplaceResult::writeFailed, [&] {
    if (requireMatch && pasteboard.changeCount() != expectedChangeCount) return PasteboardReplaceResult::stale;
    const std::int64_t cleared = pasteboard.clearContents();
    if (newChangeCount) *newChangeCount = cleared;
    if (objects.empty()) return PasteboardReplaceResult::written;
    return pasteboard.writeObjects(objects) ? PasteboardReplaceResult::written
                                            : PasteboardReplaceResult::writeFailed;
  });
}

}  // namespace zorel
