// Dictionary sync with the account backend, as far as the dictionary's stores
// use it: sync requests and the queue of deletions waiting to be pushed.
//
//   DictionarySyncService::shared().recordDeletion({id}, DeletionKind::dictionaryEntry);
//
// The queue lives in the user defaults under
// "dictionarySync.pendingDeletions.v1": a JSON array of objects with the
// strings "id" (upper-case UUID), "userId" (the signed-in user's id, empty
// while signed out), "kind" and "deletedAt" (RFC 3339 UTC with milliseconds),
// oldest first. Recording the same row, user and kind again replaces the
// queued tombstone. Deletions queued while signed out wait for a sign-in.
//
// The push cycle itself (debounce, backend requests) is not built yet: a sync
// request while signed in only marks a push as pending.
//
// Main-thread-only.
#pragma once

#include "dictionary/DictionaryNeighbours.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/persistence/Value.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zorel {

class DictionarySyncService final : public DictionarySyncRequests {
 public:
  using DeletionKind = DictionaryDeletionKind;

  struct PendingDeletion {
    std::string id;      // upper-case UUID text of the deleted row
    std::string userId;  // the signed-in user's id when recorded; empty: unowned
    DeletionKind kind = DeletionKind::dictionaryEntry;
    std::string deletedAt;
    friend bool operator==(const PendingDeletion&, const PendingDeletion&) = default;
  };

  static constexpr const char* kPendingDeletionsKey = "dictionarySync.pendingDeletions.v1";
  static constexpr const char* kUserIdKey = "SupabaseUserId";

  explicit DictionarySyncService(platform::UserDefaults& defaults,
                                 std::function<platform::Date()> now = platform::currentDate);
  // Over the standard user defaults.
  static DictionarySyncService& shared();

  void requestSync() override;
  void recordDeletion(const std::vector<platform::Uuid>& ids, DeletionKind kind) override;

  // A push is waiting for the push cycle.
  bool hasPendingPush() const { return hasPendingPush_; }

  // The stored queue; empty when missing or when any element does not decode.
  std::vector<PendingDeletion> loadPendingDeletions() const;
  void savePendingDeletions(const std::vector<PendingDeletion>& queue);
  // Removes queued tombstones of the same id, user and kind, then appends one
  // per id in order.
  static std::vector<PendingDeletion> appendingDeletions(std::vector<PendingDeletion> queue,
                                                         const std::vector<platform::Uuid>& ids,
                                                         const std::string& userId, DeletionKind kind,
                                                         const std::string& deletedAt);
  // "2026-12-18T00:35:57.123Z".
  static std::string timestampText(platform::Date date);
  static std::string_view rawValue(DeletionKind kind);
  static std::optional<DeletionKind> deletionKindFromRawValue(std::string_view raw);

 private:
  std::string signedInUserId() const;

  platform::UserDefaults& defaults_;
  std::function<platform::Date()> now_;
  bool hasPendingPush_ = false;
};

}  // namespace zorel
