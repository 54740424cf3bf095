#include "platform/persistence/HistoryModelContainer.h"

#include <cstdlib>

namespace zorel::platform {

namespace {

// Version 1: one STRICT table per model. Dates are INTEGER microseconds since
// 1970, UUIDs upper-case TEXT, Bools INTEGER 0/1. `rowKey` is the row's own
// key; the models' unique properties carry UNIQUE besides it so a merge can
// give a row another id. No foreign keys: rows name each other by UUID only.
constexpr const char* kVersion1 = R"sql(
CREATE TABLE ClipboardEntry (
  rowKey INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  text TEXT NOT NULL,
  createdAt INTEGER NOT NULL,
  lastAccessedAt INTEGER,
  appName TEXT,
  isPinned INTEGER NOT NULL,
  contentType TEXT NOT NULL,
  rtfData BLOB,
  imageData BLOB
) STRICT;
CREATE TABLE TranscriptionEntry (
  rowKey INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  text TEXT NOT NULL,
  rawText TEXT,
  createdAt INTEGER NOT NULL,
  lastAccessedAt INTEGER,
  modelId TEXT,
  processedByAI INTEGER NOT NULL,
  voiceDuration REAL,
  isPinned INTEGER NOT NULL,
  aiProcessingCost REAL,
  inputTokens INTEGER,
  outputTokens INTEGER,
  providerName TEXT
) STRICT;
CREATE TABLE FileTranscriptionJob (
  rowKey INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  createdAt INTEGER NOT NULL,
  originalFileName TEXT NOT NULL,
  storedRelativePath TEXT NOT NULL,
  sizeString TEXT NOT NULL,
  durationString TEXT NOT NULL,
  duration REAL NOT NULL,
  statusRaw TEXT NOT NULL,
  errorMessage TEXT,
  transcriptionText TEXT NOT NULL,
  detectSpeakers INTEGER NOT NULL,
  diarizedTranscriptJSON BLOB,
  wordTimingsJSON BLOB,
  lastAccessedAt INTEGER,
  playbackOffsetSeconds REAL,
  modelId TEXT
) STRICT;
CREATE TABLE DictionaryEntry (
  rowKey INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  word TEXT NOT NULL,
  createdAt INTEGER NOT NULL,
  updatedAt INTEGER NOT NULL,
  category TEXT,
  sourceRawValue TEXT NOT NULL,
  confidence INTEGER NOT NULL,
  originalWord TEXT,
  applySuccessCount INTEGER NOT NULL DEFAULT 0,
  applyFailureCount INTEGER NOT NULL DEFAULT 0
) STRICT;
CREATE INDEX DictionaryEntryWord ON DictionaryEntry (word);
CREATE TABLE DictionaryOriginAlias (
  rowKey INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  dictionaryEntryId TEXT NOT NULL,
  originalWord TEXT NOT NULL,
  createdAt INTEGER NOT NULL,
  updatedAt INTEGER NOT NULL
) STRICT;
CREATE INDEX DictionaryOriginAliasEntry ON DictionaryOriginAlias (dictionaryEntryId);
CREATE TABLE CandidateCorrection (
  rowKey INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  originalWord TEXT NOT NULL,
  correctedWord TEXT NOT NULL,
  occurrences INTEGER NOT NULL,
  firstSeen INTEGER NOT NULL,
  lastSeen INTEGER NOT NULL,
  confidenceScore REAL NOT NULL
) STRICT;
CREATE TABLE VocabularyMemoryEntry (
  rowKey INTEGER PRIMARY KEY,
  storageKey TEXT NOT NULL UNIQUE,
  term TEXT NOT NULL,
  normalizedKey TEXT NOT NULL,
  contextStorageKey TEXT NOT NULL,
  count INTEGER NOT NULL,
  spokenCount INTEGER NOT NULL,
  acceptedCount INTEGER NOT NULL,
  editedAwayCount INTEGER NOT NULL,
  lastSeen INTEGER NOT NULL,
  sourceRawValue TEXT NOT NULL,
  isHighSignal INTEGER NOT NULL,
  pinned INTEGER NOT NULL
) STRICT;
)sql";

// History search compares folded text (case, compatibility forms and marks
// ignored); the history store keeps each entry's fold beside its text.
constexpr const char* kVersion2 = R"sql(
ALTER TABLE ClipboardEntry ADD COLUMN searchText TEXT;
ALTER TABLE TranscriptionEntry ADD COLUMN searchText TEXT;
)sql";

}  // namespace

const std::vector<SchemaMigration>& HistoryModelContainer::migrations() {
  static const std::vector<SchemaMigration> steps{{1, kVersion1}, {2, kVersion2}};
  return steps;
}

std::optional<std::filesystem::path> HistoryModelContainer::storeDirectory() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && xdg[0] == '/') {
    return std::filesystem::path(xdg) / "zorel";
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".local" / "share" / "zorel";
  }
  return std::nullopt;
}

ModelContainer::Options HistoryModelContainer::options(const std::filesystem::path& file) {
  return {.file = file, .applicationId = kApplicationId, .migrations = migrations()};
}

std::unique_ptr<ModelContainer> HistoryModelContainer::open(const std::filesystem::path& file) {
  return ModelContainer::open(options(file));
}

ModelContainer& HistoryModelContainer::shared() {
  static const std::unique_ptr<ModelContainer> container = [] {
    auto dir = storeDirectory();
    if (!dir) {
      return ModelContainer::fallback(migrations(), "no data folder: neither XDG_DATA_HOME nor HOME is set",
                                      std::nullopt);
    }
    return open(*dir / kFileName);
  }();
  return *container;
}

}  // namespace zorel::platform
