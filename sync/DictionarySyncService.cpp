#include "sync/DictionarySyncService.h"

#include "platform/defaults/JsonFileUserDefaults.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace zorel {

DictionarySyncService::DictionarySyncService(platform::UserDefaults& defaults, std::function<platform::Date()> now)
    : defaults_(defaults), now_(std::move(now)) {}

DictionarySyncService& DictionarySyncService::shared() {
  static DictionarySyncService service(platform::JsonFileUserDefaults::standard());
  return service;
}

std::string_view DictionarySyncService::rawValue(DeletionKind kind) {
  switch (kind) {
    case DeletionKind::dictionaryEntry: return "dictionaryEntry";
    case DeletionKind::candidateCorrection: return "candidateCorrection";
    case DeletionKind::originAlias: return "originAlias";
  }
  return "dictionaryEntry";
}

std::optional<DictionarySyncService::DeletionKind> DictionarySyncService::deletionKindFromRawValue(
    std::string_view raw) {
  for (auto k : {DeletionKind::dictionaryEntry, DeletionKind::candidateCorrection, DeletionKind::originAlias}) {
    if (rawValue(k) == raw) return k;
  }
  return std::nullopt;
}

std::string DictionarySyncService::timestampText(platform::Date date) {
  const auto micros = date.time_since_epoch().count();
  auto seconds = micros / 1'000'000;
  auto millis = (micros % 1'000'000) / 1000;
  if (millis < 0) {  // before 1970: keep the fraction positive
    millis += 1000;
    seconds -= 1;
  }
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
  return buf;
}

std::string DictionarySyncService::signedInUserId() const { return defaults_.stringOr(kUserIdKey, ""); }

void DictionarySyncService::requestSync() {
  if (signedInUserId().empty()) return;
  hasPendingPush_ = true;
}

std::vector<DictionarySyncService::PendingDeletion> DictionarySyncService::loadPendingDeletions() const {
  auto text = defaults_.dataAsText(kPendingDeletionsKey);
  if (!text) return {};
  std::vector<PendingDeletion> queue;
  try {
    const auto json = nlohmann::json::parse(*text);
    if (!json.is_array()) return {};
    for (const auto& v : json) {
      auto kind = deletionKindFromRawValue(v.at("kind").get<std::string>());
      if (!kind) return {};  // one bad element makes the whole queue unreadable
      queue.push_back({v.at("id").get<std::string>(), v.at("userId").get<std::string>(), *kind,
                       v.at("deletedAt").get<std::string>()});
    }
  } catch (const nlohmann::json::exception&) {
    return {};
  }
  return queue;
}

void DictionarySyncService::savePendingDeletions(const std::vector<PendingDeletion>& queue) {
  nlohmann::json json = nlohmann::json::array();
  for (const auto& d : queue) {
    json.push_back({{"id", d.id}, {"userId", d.userId}, {"kind", rawValue(d.kind)}, {"deletedAt", d.deletedAt}});
  }
  std::string data;
  try {
    data = json.dump();
  } catch (const nlohmann::json::exception&) {
    return;  // nothing stored when it cannot be encoded
  }
  defaults_.setData(kPendingDeletionsKey, data);
}

std::vector<DictionarySyncService::PendingDeletion> DictionarySyncService::appendingDeletions(
    std::vector<PendingDeletion> queue, const std::vector<platform::Uuid>& ids, const std::string& userId,
    DeletionKind kind, const std::string& deletedAt) {
  std::vector<std::string> texts;
  for (const auto& id : ids) texts.push_back(id.toString());
  std::erase_if(queue, [&](const PendingDeletion& d) {
    return d.userId == userId && d.kind == kind && std::find(texts.begin(), texts.end(), d.id) != texts.end();
  });
  for (auto& t : texts) queue.push_back({t, userId, kind, deletedAt});
  return queue;
}

void DictionarySyncService::recordDeletion(const std::vector<platform::Uuid>& ids, DeletionKind kind) {
  if (ids.empty()) return;
  const auto userId = signedInUserId();
  savePendingDeletions(appendingDeletions(loadPendingDeletions(), ids, userId, kind, timestampText(now_())));
  if (!userId.empty()) {
    hasPendingPush_ = true;
    requestSync();
  }
}

}  // namespace zorel
