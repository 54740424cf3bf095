// Whether history (and every model sharing "History.sqlite") is being kept:
// the history popover shows its banner while `isEphemeral` is true. An open
// failure makes the status ephemeral for the rest of the process; failed and
// successful saves of the history store set and clear the error.
//
// Main-thread-only; views observe the published fields.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "diagnostics/Published.h"
#include "platform/persistence/Value.h"

namespace zorel {
namespace platform {
class ModelContainer;
}

class HistoryPersistenceStatus {
 public:
  Published<bool> isEphemeral{false};
  Published<std::optional<std::string>> persistenceError;
  Published<std::optional<platform::Date>> issueDetectedAt;
  Published<std::optional<std::filesystem::path>> preservedStoreURL;

  static HistoryPersistenceStatus& shared();

  // Records that the store file could not be opened; final for the process.
  // Prints "⚠️ History persistence failed, falling back to in-memory
  // storage: " and the error.
  void markFailure(const std::string& error, std::optional<std::filesystem::path> file, platform::Date now,
                   const std::function<void(const std::string&)>& printLine = {});
  // Marks the failure of a container that fell back to memory, on a later
  // main-actor turn (as views expect); nothing for a healthy container.
  void reportOpening(const platform::ModelContainer& container);
};

}  // namespace zorel
