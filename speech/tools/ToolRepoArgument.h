#pragma once
// Reading a catalogue case from the command line: the case's code name
// ("parakeetV3") or its identifier ("Tessermond/parakeet-tdt-0.6b-v3-coreml").

#include "speech/foundation/Repo.h"
#include "speech/tools/ToolCommand.h"

namespace brannowick::tool {

inline Repo repoArgument(const std::string& text) {
  if (auto repo = repoFromCaseName(text)) return *repo;
  if (auto repo = repoFromRawValue(text)) return *repo;
  throw UsageError{"unknown repository '" + text + "' (see: brannowick-tool list)"};
}

}  // namespace brannowick::tool
