#include "history/HistoryStore.h"

#include <algorithm>
#include <charconv>
#include <ctime>

#include "history/HistoryPersistenceStatus.h"
#include "history/SearchMatching.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/persistence/ModelContainer.h"
#include "platform/persistence/ModelContext.h"
#include "platform/persistence/PersistenceError.h"
#include "platform/persistence/Predicate.h"
#include "text/Unicode.h"

namespace zorel {

using platform::Predicate;

HistoryStore::HistoryStore(Environment environment) : env_(std::move(environment)) {
  if (!env_.clipboardHistoryEnabled) env_.clipboardHistoryEnabled = [] { return true; };
  if (!env_.saveTranscriptionHistory) env_.saveTranscriptionHistory = [] { return true; };
  if (!env_.fileTranscriptionJobCount) env_.fileTranscriptionJobCount = [] { return std::int64_t{0}; };
  if (!env_.now) env_.now = platform::currentDate;
  if (!env_.postDidChange) {
    env_.postDidChange = [] {
      platform::NotificationCenter::defaultCenter().post(std::string(platform::notification_names::kHistoryDidChange));
    };
  }
  indexForSearch<ClipboardEntry>();
  indexForSearch<TranscriptionEntry>();
  try {
    if (context().hasChanges()) context().save();
  } catch (const std::exception&) {
    // Kept pending: the next save of a change writes it.
  }
}

template <class T>
void HistoryStore::indexForSearch() {
  try {
    for (auto& e : context().fetch<T>(Predicate::isNull(T::kSearchText))) e->setSearchText(searchFold(e->text()));
  } catch (const std::exception&) {
  }
}

template <class T>
std::vector<std::shared_ptr<T>> HistoryStore::search(std::string_view term) {
  std::vector<std::shared_ptr<T>> found;
  try {
    found = term.empty() ? context().fetch<T>()
                         : context().fetch<T>(Predicate::contains(T::kSearchText, searchFold(term)));
  } catch (const std::exception&) {
    return {};
  }
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a->createdAt() > b->createdAt(); });
  return found;
}

std::vector<std::shared_ptr<ClipboardEntry>> HistoryStore::clipboardEntries(std::string_view term) {
  return search<ClipboardEntry>(term);
}

std::vector<std::shared_ptr<TranscriptionEntry>> HistoryStore::transcriptionEntries(std::string_view term) {
  return search<TranscriptionEntry>(term);
}

platform::ModelContext& HistoryStore::context() { return env_.container.mainContext(); }

void HistoryStore::recordClipboardText(const std::string& text, std::optional<std::string> appName) {
  if (!env_.clipboardHistoryEnabled() || text.empty()) return;
  auto entry = std::make_shared<ClipboardEntry>();
  entry->setId(platform::Uuid::random());
  entry->setText(text);
  entry->setSearchText(searchFold(text));
  entry->setCreatedAt(env_.now());
  entry->setAppName(std::move(appName));
  entry->setContentType(ClipboardEntry::kPlain);
  context().insert(entry);
  pruneClipboard();
  persistChanges("recording clipboard text entry");
}

void HistoryStore::recordClipboardRichText(platform::Blob data, std::string_view plainText,
                                           std::optional<std::string> appName, std::string contentType) {
  if (!env_.clipboardHistoryEnabled()) return;
  auto entry = std::make_shared<ClipboardEntry>();
  entry->setId(platform::Uuid::random());
  entry->setText(std::string(text::trimWhiteSpace(plainText)));
  entry->setSearchText(searchFold(entry->text()));
  entry->setCreatedAt(env_.now());
  entry->setAppName(std::move(appName));
  entry->setContentType(std::move(contentType));
  entry->setRtfData(std::move(data));
  context().insert(entry);
  pruneClipboard();
  persistChanges("recording clipboard rich text entry");
}

void HistoryStore::recordClipboardImage(platform::Blob png, std::optional<std::string> appName) {
  if (!env_.clipboardHistoryEnabled() || png.empty()) return;
  auto entry = std::make_shared<ClipboardEntry>();
  entry->setId(platform::Uuid::random());
  entry->setCreatedAt(env_.now());
  entry->setAppName(std::move(appName));
  entry->setContentType(ClipboardEntry::kImage);
  entry->setSearchText(std::string());
  entry->setImageData(std::move(png));
  context().insert(entry);
  pruneClipboard();
  persistChanges("recording clipboard image entry (png data)");
}

void HistoryStore::pruneClipboard() {
  std::vector<std::shared_ptr<ClipboardEntry>> all;
  try {
    all = context().fetch<ClipboardEntry>();
  } catch (const std::exception&) {
    return;  // no pruning this time; the insert is still saved
  }
  if (static_cast<std::int64_t>(all.size()) <= kMaxClipboardItems) return;
  std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a->createdAt() > b->createdAt(); });
  std::vector<std::shared_ptr<ClipboardEntry>> unpinned;
  for (auto& e : all)
    if (!e->isPinned()) unpinned.push_back(e);
  const std::size_t excess = all.size() - static_cast<std::size_t>(kMaxClipboardItems);
  const std::size_t drop = std::min(excess, unpinned.size());
  for (std::size_t i = unpinned.size() - drop; i < unpinned.size(); ++i) context().remove(unpinned[i]);
}

void HistoryStore::recordTranscription(const Transcription& t, platform::Date createdAt) {
  if (t.text.empty()) return;
  if (!env_.saveTranscriptionHistory()) {
    unsavedLatestTranscription_ = Unsaved{t.text, createdAt};
    return;
  }
  unsavedLatestTranscription_.reset();
  auto entry = std::make_shared<TranscriptionEntry>();
  entry->setId(platform::Uuid::random());
  entry->setText(t.text);
  entry->setSearchText(searchFold(t.text));
  entry->setCreatedAt(createdAt);
  entry->setModelId(t.modelId);
  entry->setProcessedByAI(t.processedByAI);
  entry->setVoiceDuration(t.voiceDuration);
  entry->setAiProcessingCost(t.aiCost);
  entry->setInputTokens(t.inputTokens);
  entry->setOutputTokens(t.outputTokens);
  entry->setProviderName(t.providerName);
  context().insert(entry);
  pruneTranscriptions(kMaxTranscriptionItems, entry);
  persistChanges("recording transcription entry");
}

void HistoryStore::pruneTranscriptions(std::int64_t limit, const std::shared_ptr<TranscriptionEntry>& spare) {
  std::int64_t count = 0;
  std::vector<std::shared_ptr<TranscriptionEntry>> unpinned;
  try {
    count = context().fetchCount<TranscriptionEntry>();
    if (count <= limit) return;
    unpinned = context().fetch<TranscriptionEntry>(Predicate::equal(TranscriptionEntry::kIsPinned, platform::toValue(false)));
  } catch (const std::exception&) {
    return;
  }
  std::erase_if(unpinned, [&](const auto& e) { return e == spare; });
  std::stable_sort(unpinned.begin(), unpinned.end(),
                   [](const auto& a, const auto& b) { return a->createdAt() < b->createdAt(); });
  const std::size_t drop = std::min(static_cast<std::size_t>(count - limit), unpinned.size());
  for (std::size_t i = 0; i < drop; ++i) context().remove(unpinned[i]);
}

std::optional<HistoryStore::Latest> HistoryStore::latestTranscription() {
  std::shared_ptr<TranscriptionEntry> newest;
  try {
    for (auto& e : context().fetch<TranscriptionEntry>())
      if (!newest || e->createdAt() > newest->createdAt()) newest = e;
  } catch (const std::exception&) {
    newest.reset();
  }
  if (unsavedLatestTranscription_ && (!newest || unsavedLatestTranscription_->createdAt >= newest->createdAt()))
    return Latest{unsavedLatestTranscription_->text, std::nullopt};
  if (newest) return Latest{newest->text(), newest->id()};
  return std::nullopt;
}

template <class T>
std::shared_ptr<T> HistoryStore::fetchById(const platform::Uuid& id) {
  try {
    auto found = context().fetch<T>(Predicate::equal(T::kId, platform::toValue(id)));
    if (!found.empty()) return found.front();
  } catch (const std::exception&) {
  }
  return nullptr;
}

void HistoryStore::touchClipboard(const platform::Uuid& id) {
  auto e = fetchById<ClipboardEntry>(id);
  if (!e) return;
  e->setLastAccessedAt(env_.now());
  persistChanges("updating clipboard last accessed timestamp");
}

void HistoryStore::touchTranscription(const platform::Uuid& id) {
  auto e = fetchById<TranscriptionEntry>(id);
  if (!e) return;
  e->setLastAccessedAt(env_.now());
  persistChanges("updating transcription last accessed timestamp");
}

template <class T>
bool HistoryStore::setPinned(const platform::Uuid& id, bool pinned, std::string_view pinOp,
                             std::string_view unpinOp) {
  auto e = fetchById<T>(id);
  if (!e || e->isPinned() == pinned) return false;
  e->setPinned(pinned);
  persistChanges(pinned ? pinOp : unpinOp);
  return true;
}

bool HistoryStore::setClipboardPinned(const platform::Uuid& id, bool pinned) {
  return setPinned<ClipboardEntry>(id, pinned, "pinning clipboard entry", "unpinning clipboard entry");
}

bool HistoryStore::setTranscriptionPinned(const platform::Uuid& id, bool pinned) {
  return setPinned<TranscriptionEntry>(id, pinned, "pinning transcription entry", "unpinning transcription entry");
}

void HistoryStore::clearClipboardHistory() {
  std::vector<std::shared_ptr<ClipboardEntry>> all;
  try {
    all = context().fetch<ClipboardEntry>();
  } catch (const std::exception&) {
    return;
  }
  for (auto& e : all) context().remove(e);
  persistChanges("clearing clipboard history");
}

void HistoryStore::clearTranscriptionHistory() {
  unsavedLatestTranscription_.reset();
  std::vector<std::shared_ptr<TranscriptionEntry>> all;
  try {
    all = context().fetch<TranscriptionEntry>();
  } catch (const std::exception&) {
    return;
  }
  for (auto& e : all) context().remove(e);
  persistChanges("clearing transcription history");
}

bool HistoryStore::hasStoredTranscriptions() {
  const auto count = [](auto&& f) -> std::int64_t {
    try {
      return f();
    } catch (const std::exception&) {
      return 0;
    }
  };
  if (count([&] { return context().fetchCount<TranscriptionEntry>(); }) > 0) return true;
  if (count([&] { return context().fetchCount<ClipboardEntry>(); }) > 0) return true;
  return count([&] { return env_.fileTranscriptionJobCount(); }) > 0;
}

namespace {

// 2026-03-05T14:07:09.250Z
std::string isoDate(platform::Date d) {
  const std::int64_t us = d.time_since_epoch().count();
  std::int64_t seconds = us / 1'000'000;
  std::int64_t micros = us % 1'000'000;
  if (micros < 0) {
    micros += 1'000'000;
    --seconds;
  }
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(micros / 1000));
  return buf;
}

std::string optionalIsoDate(const std::optional<platform::Date>& d) { return d ? isoDate(*d) : std::string(); }

// The shortest text that reads back as the same double, "3.0" for whole numbers.
std::string shortestDecimal(double v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  std::string out(buf, ec == std::errc() ? end : buf);
  if (out.find_first_of(".eEn") == std::string::npos) out += ".0";
  return out;
}

const char* boolText(bool b) { return b ? "true" : "false"; }

}  // namespace

std::string HistoryStore::csvRow(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) line += ',';
    const std::string& f = fields[i];
    if (f.find_first_of(",\"\n\r") == std::string::npos) {
      line += f;
      continue;
    }
    line += '"';
    for (char c : f) {
      if (c == '"') line += '"';
      line += c;
    }
    line += '"';
  }
  return line;
}

std::string HistoryStore::exportPayload(bool includeClipboard, bool includeTranscriptions) {
  std::vector<std::string> lines;
  lines.reserve(1024);
  lines.push_back(
      "entry_type,id,created_at,last_accessed_at,is_pinned,app_name,content_type,text,raw_text,processed_by_ai,"
      "model_id,voice_duration_seconds,input_tokens,output_tokens,provider_name,rtf_bytes,image_bytes");
  const auto oldestFirst = [](auto list) {
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->createdAt() < b->createdAt(); });
    return list;
  };
  const auto size = [](const std::optional<platform::Blob>& b) { return b ? std::to_string(b->size()) : std::string(); };
  if (includeClipboard) {
    std::vector<std::shared_ptr<ClipboardEntry>> all;
    try {
      all = oldestFirst(context().fetch<ClipboardEntry>());
    } catch (const std::exception&) {
    }
    for (const auto& e : all)
      lines.push_back(csvRow({"clipboard", e->id().toString(), isoDate(e->createdAt()), optionalIsoDate(e->lastAccessedAt()),
                              boolText(e->isPinned()), e->appName().value_or(""), e->contentType(), e->text(), "", "",
                              "", "", "", "", "", size(e->rtfData()), size(e->imageData())}));
  }
  if (includeTranscriptions) {
    std::vector<std::shared_ptr<TranscriptionEntry>> all;
    try {
      all = oldestFirst(context().fetch<TranscriptionEntry>());
    } catch (const std::exception&) {
    }
    const auto number = [](const std::optional<std::int64_t>& n) { return n ? std::to_string(*n) : std::string(); };
    for (const auto& e : all)
      lines.push_back(csvRow({"transcription", e->id().toString(), isoDate(e->createdAt()),
                              optionalIsoDate(e->lastAccessedAt()), boolText(e->isPinned()), "", "", e->text(),
                              e->rawText().value_or(""), boolText(e->processedByAI()), e->modelId().value_or(""),
                              e->voiceDuration() ? shortestDecimal(*e->voiceDuration()) : std::string(),
                              number(e->inputTokens()), number(e->outputTokens()), e->providerName().value_or(""), "",
                              ""}));
  }
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out += lines[i];
  }
  return out;
}

void HistoryStore::persistChanges(std::string_view operation) {
  try {
    context().save();
  } catch (const std::exception& e) {
    env_.status.persistenceError = "HistoryStore save failed while " + std::string(operation) + ": " + e.what();
    env_.status.issueDetectedAt = env_.now();
    return;
  }
  env_.postDidChange();
  if (!env_.status.isEphemeral.get()) {
    env_.status.persistenceError = std::nullopt;
    env_.status.issueDetectedAt = std::nullopt;
  }
}

}  // namespace zorel
