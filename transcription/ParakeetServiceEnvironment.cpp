#include "transcription/ParakeetServiceEnvironment.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "transcription/CoreMLConfiguration.h"

namespace zorel {

std::optional<ProcessMemory> readProcessMemory() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t sizePages = 0, residentPages = 0;
  if (!(statm >> sizePages >> residentPages)) return std::nullopt;
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pageSize <= 0) return std::nullopt;
  const auto page = static_cast<std::uint64_t>(pageSize);
  return ProcessMemory{residentPages * page, sizePages * page};
}

bool isRunningTestsProcess() {
  static const bool running = std::getenv("XCTestConfigurationFilePath") != nullptr;
  return running;
}

ParakeetServiceEnvironment ParakeetServiceEnvironment::standard() {
  ParakeetServiceEnvironment env;
  env.speech = makeBrannowickSpeechBackend();
  env.makeConfiguration = [](bool allowLowPrecision) { return makeCoreMLConfiguration(allowLowPrecision); };
  env.isRunningTests = isRunningTestsProcess();
  env.isConnected = [] { return true; };
  env.vocabularyBoostingEnabled = [] { return false; };
  env.captureScreenText = [] { return true; };
  env.captureDictionarySnapshot = [] { return DictionaryProcessingSnapshot{}; };
  env.makeVocabularySnapshot = [](const std::optional<TranscriptionContext>&, const DictionaryProcessingSnapshot& d) {
    AcousticVocabularySnapshot snapshot;
    snapshot.dictionary = d;
    return snapshot;
  };
  env.dictionaryWords = [] { return std::vector<std::string>{}; };
  env.markLatency = [](LatencyMark, std::optional<std::uint64_t>, std::optional<double>) {};
  env.uptime = [] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  };
  env.processMemory = readProcessMemory;
  return env;
}

}  // namespace zorel
