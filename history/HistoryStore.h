// Keeps the clipboard and dictation history: records items copied elsewhere
// and finished dictations, keeps each history within its limit (400 clipboard
// items, 1000 dictations) by removing the oldest unpinned entries, pins,
// unpins and touches entries, clears a whole history, and answers which
// dictation was the last one (paste-last).
//
//   HistoryStore store({container, status, clipboardOn, saveOn});
//   store.recordTranscription({"Meet at noon.", true, "Parakeet Ultra"}, now);
//   if (auto last = store.latestTranscription()) paste(last->text);
//
// Every change is saved at once; after a successful save "HistoryDidChange"
// is posted and the status is healthy again (unless the store lives in
// memory). A failed save keeps the change pending for the next save and
// records "HistoryStore save failed while <operation>: <why>". With
// "SaveTranscriptionHistory" off only the last dictation is kept, in memory.
// No text is ever logged.
//
// Main-thread-only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/HistoryRecords.h"
#include "platform/persistence/Uuid.h"
#include "platform/persistence/Value.h"

namespace zorel {
namespace platform {
class ModelContainer;
class ModelContext;
}  // namespace platform

class HistoryPersistenceStatus;

class HistoryStore {
 public:
  static constexpr std::int64_t kMaxClipboardItems = 400;
  static constexpr std::int64_t kMaxTranscriptionItems = 1000;

  struct Environment {
    platform::ModelContainer& container;
    HistoryPersistenceStatus& status;
    std::function<bool()> clipboardHistoryEnabled;   // "EnableClipboardHistory", read at every call
    std::function<bool()> saveTranscriptionHistory;  // "SaveTranscriptionHistory", read at every call
    // Stored file-transcription jobs (none yet: 0).
    std::function<std::int64_t()> fileTranscriptionJobCount;
    // Posts "HistoryDidChange" on the default centre unless replaced.
    std::function<void()> postDidChange;
    std::function<platform::Date()> now;
  };

  struct Transcription {
    std::string text;
    bool processedByAI = false;
    std::optional<std::string> modelId = std::nullopt;
    std::optional<double> voiceDuration = std::nullopt;
    std::optional<double> aiCost = std::nullopt;
    std::optional<std::int64_t> inputTokens = std::nullopt;
    std::optional<std::int64_t> outputTokens = std::nullopt;
    std::optional<std::string> providerName = std::nullopt;
  };

  struct Latest {
    std::string text;
    std::optional<platform::Uuid> id;  // none for the dictation kept in memory
  };

  explicit HistoryStore(Environment environment);

  void recordClipboardText(const std::string& text, std::optional<std::string> appName);
  // contentType: "rtf" or "rtfd"; the plain text is trimmed.
  void recordClipboardRichText(platform::Blob data, std::string_view plainText, std::optional<std::string> appName,
                               std::string contentType);
  void recordClipboardImage(platform::Blob png, std::optional<std::string> appName);
  void recordTranscription(const Transcription& t, platform::Date createdAt);

  std::optional<Latest> latestTranscription();
  void touchClipboard(const platform::Uuid& id);
  void touchTranscription(const platform::Uuid& id);
  // True when the pinned state changed (also when its save then failed).
  bool setClipboardPinned(const platform::Uuid& id, bool pinned);
  bool setTranscriptionPinned(const platform::Uuid& id, bool pinned);
  void clearClipboardHistory();
  void clearTranscriptionHistory();
  bool hasStoredTranscriptions();

  // The entries whose text holds the term, ignoring case and diacritics
  // (the term as typed, not trimmed; empty: all), newest first. Entries
  // recorded before search existed are indexed when the store starts.
  std::vector<std::shared_ptr<ClipboardEntry>> clipboardEntries(std::string_view term);
  std::vector<std::shared_ptr<TranscriptionEntry>> transcriptionEntries(std::string_view term);

  // The stored history as one UTF-8 comma-separated table: a header of 17
  // names, then clipboard rows, then dictation rows, each kind oldest first;
  // lines joined by line feeds, none after the last. Fields holding a comma,
  // quote, LF or CR are quoted with inner quotes doubled. Spreadsheet formula
  // characters are kept as they are (the file is data, not a sheet).
  std::string exportPayload(bool includeClipboard, bool includeTranscriptions);
  static std::string csvRow(const std::vector<std::string>& fields);

 private:
  platform::ModelContext& context();
  void pruneClipboard();
  // Keeps `spare` (the dictation just recorded) even when every other entry
  // is pinned: pruning it away would lose the text paste-last should give.
  void pruneTranscriptions(std::int64_t limit, const std::shared_ptr<TranscriptionEntry>& spare);
  void persistChanges(std::string_view operation);
  template <class T>
  std::vector<std::shared_ptr<T>> search(std::string_view term);
  template <class T>
  void indexForSearch();
  template <class T>
  std::shared_ptr<T> fetchById(const platform::Uuid& id);
  template <class T>
  bool setPinned(const platform::Uuid& id, bool pinned, std::string_view pinOp, std::string_view unpinOp);

  Environment env_;
  struct Unsaved {
    std::string text;
    platform::Date createdAt;
  };
  std::optional<Unsaved> unsavedLatestTranscription_;
};

}  // namespace zorel
