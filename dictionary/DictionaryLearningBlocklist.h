// The pairs of misheard and corrected text that must not be learned again for
// a while: a small map from pair key to BlockedItem, kept in memory and stored
// as JSON in the user defaults under "dictionaryLearningBlocklist.v1".
//
//   auto& blocklist = DictionaryLearningBlocklist::shared();
//   blocklist.block("teh", "the", Reason::undoToast, 30 * 86400.0);
//   blocklist.isBlocked("  TEH", "The");   // true: both sides are normalised
//
// Expired items are pruned lazily at the start of every operation. Each write
// of the map asks dictionary sync for a push, except mergeRemote(), which is
// how sync itself brings pulled blocks in (and the only other writer of the key).
//
// Stored format: an object whose members are the pair keys, each an object
// with "corrected", "original" (left out when absent), "blockedUntil",
// "lastReason", "count" and "lastUpdatedAt"; dates are seconds since
// 2001-01-01 00:00:00 UTC.
//
// Main-thread-only.
#pragma once

#include "dictionary/DictionaryNeighbours.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/persistence/Value.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorel {

class DictionaryLearningBlocklist {
 public:
  enum class Reason { undoToast, userDeletedEntry, editedAwayInField };

  struct BlockedItem {
    std::string corrected;                // normalised
    std::optional<std::string> original;  // normalised; none without a usable original
    platform::Date blockedUntil;          // active while now is strictly earlier
    Reason lastReason = Reason::undoToast;
    std::int64_t count = 1;
    platform::Date lastUpdatedAt;
    friend bool operator==(const BlockedItem&, const BlockedItem&) = default;
  };

  // A block pulled from the account backend, prepared by dictionary sync.
  struct RemoteBlock {
    std::optional<std::string> original;
    std::string corrected;
    Reason reason = Reason::undoToast;
    double remainingSeconds = 0;  // of the block, measured when it was prepared
    std::int64_t count = 1;
  };

  using Clock = std::function<platform::Date()>;
  using SyncProvider = std::function<DictionarySyncRequests*()>;

  static constexpr const char* kStorageKey = "dictionaryLearningBlocklist.v1";

  // Loads the stored map (pruning expired items, which writes it back when it
  // drops any).
  DictionaryLearningBlocklist(platform::UserDefaults& defaults, SyncProvider sync,
                              Clock now = platform::currentDate, std::string storageKey = kStorageKey);

  // Over the standard user defaults and the connected sync service.
  static DictionaryLearningBlocklist& shared();

  bool isBlocked(std::string_view original, std::string_view corrected);
  // duration: seconds, at least 60 is used. Nothing is stored for a corrected
  // text without a normalised form. A repeated block never shortens an active one.
  void block(std::optional<std::string_view> original, std::string_view corrected, Reason reason,
             double durationSeconds);
  // Lifts every block of the corrected text, under any original.
  void unblockCorrected(std::string_view corrected);
  std::vector<std::pair<std::string, BlockedItem>> activeItems();
  void pruneExpired();
  // Dictionary sync's merge of one pulled block: stored unless a local block of
  // the pair ends at the same time or later; written without a sync request.
  // Returns whether the pulled block was stored.
  bool mergeRemote(const RemoteBlock& block);

  // Trimmed, whitespace collapsed, 2 to 60 user-perceived characters,
  // lower-cased; none otherwise.
  static std::optional<std::string> normalizedKey(std::string_view text);
  // normalised original (or "-") + "→" + normalised corrected; none when the
  // corrected text has no normalised form.
  static std::optional<std::string> pairKey(std::optional<std::string_view> original,
                                            std::string_view corrected);

  static std::string_view rawValue(Reason r);
  static std::optional<Reason> reasonFromRawValue(std::string_view raw);

 private:
  void load();
  void persist(bool requestSync);

  platform::UserDefaults& defaults_;
  SyncProvider sync_;
  Clock now_;
  std::string storageKey_;
  std::map<std::string, BlockedItem> cache_;
};

}  // namespace zorel
