#include "insertion/PasteboardRepublicationLedger.h"

#include <algorithm>

namespace zorel {

void PasteboardRepublicationLedger::record(std::string_view pasteboardName, std::int64_t source,
                                           std::int64_t republished) {
  auto& entries = recent_[std::string(pasteboardName)];
  std::vector<std::int64_t> lineage;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (it->republishedChangeCount == source) {
      lineage = it->ancestry;
      break;
    }
  }
  lineage.push_back(source);
  if (lineage.size() > kMaxAncestry) {
    // Keep the root and the most recent sources.
    std::vector<std::int64_t> cut;
    cut.reserve(kMaxAncestry);
    cut.push_back(lineage.front());
    cut.insert(cut.end(), lineage.end() - static_cast<std::ptrdiff_t>(kMaxAncestry - 1), lineage.end());
    lineage = std::move(cut);
  }
  entries.push_back({republished, std::move(lineage)});
  if (entries.size() > kMaxEntriesPerPasteboard) {
    entries.erase(entries.begin(), entries.end() - static_cast<std::ptrdiff_t>(kMaxEntriesPerPasteboard));
  }
}

std::set<std::int64_t> PasteboardRepublicationLedger::ancestry(std::string_view pasteboardName,
                                                               std::int64_t changeCount) const {
  auto found = recent_.find(pasteboardName);
  if (found == recent_.end()) return {};
  const auto& entries = found->second;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (it->republishedChangeCount == changeCount) return {it->ancestry.begin(), it->ancestry.end()};
  }
  return {};
}

}  // namespace zorel
