#include "dictionary/DictionaryLearningBlocklist.h"

#include "dictionary/DictionaryServices.h"
#include "dictionary/internal/DictionaryText.h"
#include "platform/defaults/JsonFileUserDefaults.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace zorel {

namespace {

constexpr double kReferenceDateUnixSeconds = 978307200.0;
constexpr double kMinimumBlockSeconds = 60.0;
constexpr const char* kArrow = "\u2192";

double toReferenceSeconds(platform::Date d) {
  return static_cast<double>(d.time_since_epoch().count()) / 1e6 - kReferenceDateUnixSeconds;
}

platform::Date fromReferenceSeconds(double s) {
  return platform::Date(std::chrono::microseconds(std::llround((s + kReferenceDateUnixSeconds) * 1e6)));
}

platform::Date plusSeconds(platform::Date d, double seconds) {
  return d + std::chrono::microseconds(std::llround(seconds * 1e6));
}

}  // namespace

std::string_view DictionaryLearningBlocklist::rawValue(Reason r) {
  switch (r) {
    case Reason::undoToast: return "undoToast";
    case Reason::userDeletedEntry: return "userDeletedEntry";
    case Reason::editedAwayInField: return "editedAwayInField";
  }
  return "undoToast";
}

std::optional<DictionaryLearningBlocklist::Reason> DictionaryLearningBlocklist::reasonFromRawValue(
    std::string_view raw) {
  for (auto r : {Reason::undoToast, Reason::userDeletedEntry, Reason::editedAwayInField}) {
    if (rawValue(r) == raw) return r;
  }
  return std::nullopt;
}

DictionaryLearningBlocklist::DictionaryLearningBlocklist(platform::UserDefaults& defaults, SyncProvider sync,
                                                         Clock now, std::string storageKey)
    : defaults_(defaults), sync_(std::move(sync)), now_(std::move(now)), storageKey_(std::move(storageKey)) {
  load();
}

DictionaryLearningBlocklist& DictionaryLearningBlocklist::shared() {
  static DictionaryLearningBlocklist blocklist(platform::JsonFileUserDefaults::standard(),
                                               [] { return DictionaryServices::sync(); });
  return blocklist;
}

std::optional<std::string> DictionaryLearningBlocklist::normalizedKey(std::string_view text) {
  auto phrase = dictionary_text::normalizedPhrase(text);
  const auto length = dictionary_text::graphemeCount(phrase);
  if (length < 2 || length > 60) return std::nullopt;
  return dictionary_text::lowercased(phrase);
}

std::optional<std::string> DictionaryLearningBlocklist::pairKey(std::optional<std::string_view> original,
                                                                std::string_view corrected) {
  auto c = normalizedKey(corrected);
  if (!c) return std::nullopt;
  std::optional<std::string> o;
  if (original) o = normalizedKey(*original);
  return o.value_or("-") + kArrow + *c;
}

void DictionaryLearningBlocklist::load() {
  auto text = defaults_.dataAsText(storageKey_);
  if (!text) return;
  std::map<std::string, BlockedItem> decoded;
  try {
    const auto json = nlohmann::json::parse(*text);
    if (!json.is_object()) return;
    for (const auto& [key, v] : json.items()) {
      BlockedItem item;
      item.corrected = v.at("corrected").get<std::string>();
      if (v.contains("original") && !v.at("original").is_null()) item.original = v.at("original").get<std::string>();
      item.blockedUntil = fromReferenceSeconds(v.at("blockedUntil").get<double>());
      auto reason = reasonFromRawValue(v.at("lastReason").get<std::string>());
      if (!reason) return;  // one unknown reason makes the whole map unreadable
      item.lastReason = *reason;
      item.count = v.at("count").get<std::int64_t>();
      item.lastUpdatedAt = fromReferenceSeconds(v.at("lastUpdatedAt").get<double>());
      decoded.emplace(key, std::move(item));
    }
  } catch (const nlohmann::json::exception&) {
    return;  // unreadable: start empty; the next change overwrites it
  }
  cache_ = std::move(decoded);
  pruneExpired();
}

void DictionaryLearningBlocklist::persist(bool requestSync) {
  std::string data;
  try {
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [key, item] : cache_) {
      nlohmann::json v{{"corrected", item.corrected},
                       {"blockedUntil", toReferenceSeconds(item.blockedUntil)},
                       {"lastReason", rawValue(item.lastReason)},
                       {"count", item.count},
                       {"lastUpdatedAt", toReferenceSeconds(item.lastUpdatedAt)}};
      if (item.original) v["original"] = *item.original;
      json[key] = std::move(v);
    }
    data = json.dump();
  } catch (const nlohmann::json::exception&) {
    return;  // e.g. text that is not UTF-8: the stored value stays as it was
  }
  defaults_.setData(storageKey_, data);
  if (requestSync) {
    if (auto* sync = sync_ ? sync_() : nullptr) sync->requestSync();
  }
}

void DictionaryLearningBlocklist::pruneExpired() {
  if (cache_.empty()) return;
  const auto now = now_();
  const auto before = cache_.size();
  std::erase_if(cache_, [&](const auto& kv) { return !(kv.second.blockedUntil > now); });
  if (cache_.size() != before) persist(true);
}

bool DictionaryLearningBlocklist::isBlocked(std::string_view original, std::string_view corrected) {
  pruneExpired();
  auto key = pairKey(original, corrected);
  if (!key) return false;
  auto it = cache_.find(*key);
  return it != cache_.end() && now_() < it->second.blockedUntil;
}

void DictionaryLearningBlocklist::block(std::optional<std::string_view> original, std::string_view corrected,
                                        Reason reason, double durationSeconds) {
  pruneExpired();
  auto c = normalizedKey(corrected);
  if (!c) return;
  std::optional<std::string> o;
  if (original) o = normalizedKey(*original);
  const auto key = o.value_or("-") + kArrow + *c;
  const auto now = now_();
  const auto until = plusSeconds(now, std::max(durationSeconds, kMinimumBlockSeconds));
  auto it = cache_.find(key);
  if (it != cache_.end()) {
    auto& item = it->second;
    item.count = std::max<std::int64_t>(item.count + 1, 1);
    item.lastReason = reason;
    item.lastUpdatedAt = now;
    item.blockedUntil = std::max(until, item.blockedUntil);
  } else {
    cache_.emplace(key, BlockedItem{*c, o, until, reason, 1, now});
  }
  persist(true);
}

void DictionaryLearningBlocklist::unblockCorrected(std::string_view corrected) {
  pruneExpired();
  auto c = normalizedKey(corrected);
  if (!c) return;
  const std::string suffix = kArrow + *c;
  const auto removed = std::erase_if(cache_, [&](const auto& kv) { return kv.first.ends_with(suffix); });
  if (removed > 0) persist(true);
}

std::vector<std::pair<std::string, DictionaryLearningBlocklist::BlockedItem>>
DictionaryLearningBlocklist::activeItems() {
  pruneExpired();
  return {cache_.begin(), cache_.end()};
}

bool DictionaryLearningBlocklist::mergeRemote(const RemoteBlock& block) {
  auto c = normalizedKey(block.corrected);
  if (!c) return false;
  std::optional<std::string> o;
  if (block.original) o = normalizedKey(*block.original);
  const auto key = o.value_or("-") + kArrow + *c;
  const auto now = now_();
  const auto end = plusSeconds(now, std::max(block.remainingSeconds, kMinimumBlockSeconds));
  auto it = cache_.find(key);
  if (it != cache_.end() && it->second.blockedUntil >= end) return false;
  cache_[key] = BlockedItem{*c, o, end, block.reason, block.count, now};
  persist(false);
  return true;
}

}  // namespace zorel
