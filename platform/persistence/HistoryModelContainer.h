// The application's one persistent-model container, over "History.sqlite" in
// $XDG_DATA_HOME/zorel/ (~/.local/share/zorel when unset). It holds all seven
// models: ClipboardEntry, TranscriptionEntry, FileTranscriptionJob,
// DictionaryEntry, DictionaryOriginAlias, CandidateCorrection and
// VocabularyMemoryEntry, one STRICT table each.
//
//   auto& container = HistoryModelContainer::shared();
//   auto& context = container.mainContext();
//
// Created once per process on first use; when the file cannot be used the
// container lives in memory and its status() says why (the file stays as it is).
//
// shared() is thread-safe to create; the container is used on the main thread.
#pragma once

#include "platform/persistence/ModelContainer.h"

#include <filesystem>

namespace zorel::platform {

class HistoryModelContainer {
 public:
  // "ZORL": marks the file as this application's.
  static constexpr std::int32_t kApplicationId = 0x5A4F524C;
  static constexpr const char* kFileName = "History.sqlite";

  static ModelContainer& shared();
  // The schema steps, version 1 first.
  static const std::vector<SchemaMigration>& migrations();
  // $XDG_DATA_HOME/zorel (or ~/.local/share/zorel); none when neither is set.
  static std::optional<std::filesystem::path> storeDirectory();
  static ModelContainer::Options options(const std::filesystem::path& file);
  // A container over the given file with the history schema (tests, tools).
  static std::unique_ptr<ModelContainer> open(const std::filesystem::path& file);
};

}  // namespace zorel::platform
