// What the recognizer adapters take from the rest of the application, passed
// in by the composition root so that tests can give fakes: the speech
// package, the model configuration, the test-run flag, the network state, the
// two settings that govern boosting, the dictionary and vocabulary snapshot
// builders, the latency trace, the clock and the process's memory figures.
//
//   ParakeetServiceEnvironment env = ParakeetServiceEnvironment::standard();
//   env.isConnected = [] { return NetworkMonitor::shared().isConnected.get(); };
//   env.vocabularyBoostingEnabled = [&] { return settings.ctcVocabularyBoostingEnabled(); };
//
// Plain aggregate; the functions are called on the main actor unless noted.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "speech/foundation/ml/ModelConfiguration.h"
#include "transcription/BatchVocabularyBooster.h"
#include "transcription/SpeechBackend.h"
#include "transcription/records/AcousticVocabularySnapshot.h"
#include "transcription/records/DictionaryProcessingSnapshot.h"
#include "transcription/records/TranscriptionContext.h"

namespace zorel {

enum class LatencyMark { inferenceStart, inferenceEnd, boostStart, boostEnd };

struct ProcessMemory {
  std::uint64_t residentBytes = 0;
  std::uint64_t virtualBytes = 0;
};

// The process's resident and virtual size from /proc/self/statm; none when
// it cannot be read.
std::optional<ProcessMemory> readProcessMemory();

// True when the environment holds "XCTestConfigurationFilePath" (a test
// run); computed once.
bool isRunningTestsProcess();

struct ParakeetServiceEnvironment {
  SpeechBackend speech;
  // Takes whether low-precision GPU accumulation is allowed (always true here).
  std::function<brannowick::ml::ModelConfiguration(bool)> makeConfiguration;
  // Under a test harness the duration split is off.
  bool isRunningTests = false;
  std::function<bool()> isConnected;
  std::function<bool()> vocabularyBoostingEnabled;  // "ctcVocabularyBoostingEnabled"
  std::function<bool()> captureScreenText;          // "CaptureScreenText"
  std::function<DictionaryProcessingSnapshot()> captureDictionarySnapshot;
  std::function<AcousticVocabularySnapshot(const std::optional<TranscriptionContext>&,
                                           const DictionaryProcessingSnapshot&)>
      makeVocabularySnapshot;
  // The words of the dictionary's entries, in the store's order.
  std::function<std::vector<std::string>()> dictionaryWords;
  // Records a mark on the shared latency trace (time: seconds of uptime, or
  // none for now).
  std::function<void(LatencyMark, std::optional<std::uint64_t>, std::optional<double>)> markLatency;
  // Seconds of system uptime; called from any thread.
  std::function<double()> uptime;
  std::function<std::optional<ProcessMemory>()> processMemory;
  std::shared_ptr<BatchVocabularyBooster> booster;

  // The real speech package, configuration, clock and memory figures, the
  // process's test flag, connected, boosting off, no dictionary; the
  // composition root fills in the rest.
  static ParakeetServiceEnvironment standard();
};

}  // namespace zorel
