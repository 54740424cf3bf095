// The change counts at which the application put earlier clipboard contents
// back, each with the chain of change counts those contents had before, so the
// clipboard history recognises a write-back of contents it already saw and
// records nothing.
//
//   std::lock_guard hold(ledger.lock());
//   if (ledger.ancestry(name, current).contains(lastSeen)) skip();
//
// In memory only; at most 16 entries per pasteboard name and 64 counts per
// ancestry (the root of a chain always survives).
// Thread-safety: record() and ancestry() do not lock by themselves; every
// caller holds lock() for the whole call.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zorel {

class PasteboardRepublicationLedger {
 public:
  static constexpr std::size_t kMaxEntriesPerPasteboard = 16;
  static constexpr std::size_t kMaxAncestry = 64;

  struct Entry {
    std::int64_t republishedChangeCount;
    std::vector<std::int64_t> ancestry;  // root first, the direct source last
  };

  std::mutex& lock() { return mutex_; }

  // A write-back of the contents saved at `source` produced `republished`.
  void record(std::string_view pasteboardName, std::int64_t source, std::int64_t republished);
  // The ancestry of the newest write-back that produced `changeCount`; empty
  // when none did.
  std::set<std::int64_t> ancestry(std::string_view pasteboardName, std::int64_t changeCount) const;

 private:
  std::mutex mutex_;
  std::map<std::string, std::vector<Entry>, std::less<>> recent_;  // guarded by mutex_ (held by callers)
};

}  // namespace zorel
