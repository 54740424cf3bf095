#include "history/HistoryPersistenceStatus.h"

#include <iostream>

#include "platform/persistence/ModelContainer.h"
#include "runtime/Runtime.h"
#include "runtime/Task.h"

namespace zorel {

HistoryPersistenceStatus& HistoryPersistenceStatus::shared() {
  static HistoryPersistenceStatus status;
  return status;
}

void HistoryPersistenceStatus::markFailure(const std::string& error, std::optional<std::filesystem::path> file,
                                           platform::Date now,
                                           const std::function<void(const std::string&)>& printLine) {
  preservedStoreURL = std::move(file);
  isEphemeral = true;
  persistenceError = error;
  issueDetectedAt = now;
  const std::string line = "⚠️ History persistence failed, falling back to in-memory storage: " + error;
  if (printLine)
    printLine(line);
  else
    std::cout << line << std::endl;
}

void HistoryPersistenceStatus::reportOpening(const platform::ModelContainer& container) {
  const auto& status = container.status();
  if (!status.isEphemeral) return;
  auto mark = [this, error = status.failure.value_or("the store could not be opened"),
               file = status.preservedStoreFile, at = status.issueDetectedAt]() -> runtime::Task<void> {
    markFailure(error, file, at.value_or(platform::currentDate()));
    co_return;
  };
  runtime::spawnOnMain(std::move(mark));
}

}  // namespace zorel
