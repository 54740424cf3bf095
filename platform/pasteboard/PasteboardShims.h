// Exception-guarded clipboard calls. Each shim makes one clipboard call (or
// one fixed sequence), catches any exception the platform layer throws, logs
// "[Zorel][PasteboardExceptionCatcher] <operation> raised <name>: <reason>"
// to the unified log and returns the neutral value named below, so callers
// treat a failing clipboard as one that cannot be read or written right now.
//
// Every value returned is a fresh copy owned by the caller.
//
// Threading: stateless; runs on the caller's thread, which must be the one the
// pasteboard implementation allows (the main thread for the system clipboard).
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pasteboard/Pasteboard.h"

namespace zorel {

// Passed as the change-count fallback and as the preset of the conditional
// replace's out value: means "no count was read".
inline constexpr std::int64_t kPasteboardChangeCountSentinel = std::numeric_limits<std::int64_t>::min();

// Outcome of guardedPasteboardConditionalReplace (raw values are stable).
enum class PasteboardReplaceResult : int {
  written = 0,      // written, or cleared when there was nothing to write
  stale = 1,        // the change count no longer matched; nothing was touched
  writeFailed = 2,  // the write was refused or an exception was caught
};

// Returns `fallback` on an exception.
std::int64_t guardedPasteboardChangeCount(const platform::Pasteboard& pasteboard, std::int64_t fallback);
std::optional<std::string> guardedPasteboardStringForType(const platform::Pasteboard& pasteboard,
                                                          std::string_view type);
std::optional<platform::PasteboardData> guardedPasteboardDataForType(const platform::Pasteboard& pasteboard,
                                                                     std::string_view type);
// True when cleared (the new change count is not returned).
bool guardedPasteboardClearContents(platform::Pasteboard& pasteboard);
bool guardedPasteboardSetStringForType(platform::Pasteboard& pasteboard, std::string_view text,
                                       std::string_view type);
bool guardedPasteboardSetDataForType(platform::Pasteboard& pasteboard, const platform::PasteboardData& data,
                                     std::string_view type);
// Empty list for an empty clipboard; none only when an exception was caught.
std::optional<std::vector<platform::PasteboardItem>> guardedPasteboardItems(const platform::Pasteboard& pasteboard);

std::optional<std::vector<std::string>> guardedPasteboardItemTypes(const platform::PasteboardItem& item);
std::optional<std::string> guardedPasteboardItemStringForType(const platform::PasteboardItem& item,
                                                              std::string_view type);
std::optional<platform::PasteboardData> guardedPasteboardItemDataForType(const platform::PasteboardItem& item,
                                                                         std::string_view type);
bool guardedPasteboardItemSetDataForType(platform::PasteboardItem& item, const platform::PasteboardData& data,
                                         std::string_view type);

// Replaces the clipboard with `objects` in one guarded sequence:
//  1. with `requireMatch`, a change count other than `expectedChangeCount`
//     returns `stale` without touching anything;
//  2. clears, and stores the count the clear returned in *newChangeCount
//     (written only here: a caller that preset the sentinel can tell whether
//     the clear ran);
//  3. no objects: `written`;
//  4. writes the objects: `written` when accepted, else `writeFailed`.
// Any exception gives `writeFailed`.
PasteboardReplaceResult guardedPasteboardConditionalReplace(platform::Pasteboard& pasteboard,
                                                            const std::vector<platform::PasteboardItem>& objects,
                                                            bool requireMatch, std::int64_t expectedChangeCount,
                                                            std::int64_t* newChangeCount);

}  // namespace zorel
