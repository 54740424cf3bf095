// Scripted fakes of the speech package and of the adapters' neighbours, for
// the adapters' tests and benchmarks: a model repository over a temporary
// folder, batch recognizers that answer by the version they were loaded
// with, an end-of-utterance recognizer that records its chunks, a recording
// service with CTC models on demand and a booster that records its calls.
//
//   auto script = std::make_shared<FakeSpeechScript>(tempRoot);
//   script->present.insert(AsrModelVersion::v2);
//   ParakeetServiceEnvironment env = fakeEnvironment(script);
//
// Thread-safety: the script is guarded by its mutex; hooks run on the
// calling thread.
#pragma once

#include <atomic>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "transcription/ASRService.h"
#include "transcription/BatchVocabularyBooster.h"
#include "transcription/ParakeetServiceEnvironment.h"
#include "transcription/SpeechBackend.h"
#include "transcription/models/ModelOption.h"

namespace zorel::testing {

struct FakeSpeechScript {
  explicit FakeSpeechScript(std::filesystem::path root) : root(std::move(root)) {}

  std::filesystem::path root;  // the fake models folder
  std::mutex mutex;            // guards everything below
  std::set<AsrModelVersion> present;                        // models that "exist"
  std::map<AsrModelVersion, std::exception_ptr> loadErrors;  // load() throws these
  std::exception_ptr downloadError;
  std::exception_ptr recoveryError;  // loadWithRecovery() throws it
  std::function<void()> onDownload;  // runs inside download()
  std::function<void()> onLoad;      // runs inside load()
  int loads = 0, downloads = 0, recoveries = 0;
  std::vector<brannowick::DownloadProgress> downloadReports;  // sent to the progress handler

  // Recognizers: the text answered per loaded version, failures per version.
  std::map<AsrModelVersion, std::exception_ptr> transcribeErrors;
  std::function<void(AsrModelVersion)> onTranscribe;
  std::function<void()> onInitialize;  // runs inside a recognizer's initialize()
  int recognizersMade = 0, initializations = 0, cleanups = 0;
  std::vector<AsrModelVersion> transcribedOn;
  std::vector<brannowick::TokenTiming> tokenTimings;  // answered with every result
};

std::shared_ptr<AsrModelRepository> makeFakeModelRepository(std::shared_ptr<FakeSpeechScript> script);
std::function<std::unique_ptr<BatchRecognizer>()> makeFakeRecognizerFactory(std::shared_ptr<FakeSpeechScript> script);
SpeechBackend makeFakeSpeechBackend(std::shared_ptr<FakeSpeechScript> script);

// The text a fake recognizer answers for a version: "text from <version>".
std::string fakeTranscript(AsrModelVersion version);

// Writes the items a voice model's cache must hold (one-byte files, compiled
// model folders with their three files) into `folder`.
void layOutModelFolder(const std::filesystem::path& folder, const std::vector<std::string>& items);

class FakeEouRecognizer final : public EouRecognizer {
 public:
  struct Script {
    std::mutex mutex;  // guards everything below
    std::vector<std::uint32_t> chunkSizes;
    std::vector<double> chunkRates;
    std::vector<std::filesystem::path> loadedFolders;
    std::exception_ptr loadError;
    std::exception_ptr processError;
    std::string transcript = "eou transcript";
    int made = 0, resets = 0, finishes = 0;
    std::optional<Options> lastOptions;
  };
  explicit FakeEouRecognizer(std::shared_ptr<Script> script) : script_(std::move(script)) {}
  void loadModels(const std::filesystem::path& folder) override;
  void processAudioBuffer(const brannowick::AudioPCMBuffer& buffer) override;
  std::string finish() override;
  void reset() override;

 private:
  std::shared_ptr<Script> script_;
};

class FakeASRService final : public ASRService {
 public:
  std::optional<CtcModels> loaded;        // answered by loadCtcModels
  std::optional<CtcModels> afterWaiting;  // answered by awaitCtcModels after its time-out
  int loadCalls = 0, awaitCalls = 0;
  std::vector<int> awaitTimeouts;
  std::vector<std::pair<std::optional<TranscriptionContext>, CtcPrewarmReason>> prewarms;
  DurationSplitRouting::Status status;
  std::optional<DurationSplitRouting::Suppression> suppression;

  runtime::Task<std::optional<CtcModels>> loadCtcModels(bool startIfNeeded, bool requireEnabled) override;
  runtime::Task<std::optional<CtcModels>> awaitCtcModels(int timeoutMilliseconds, bool requireEnabled) override;
  runtime::Task<void> prewarmCtcModels(std::optional<TranscriptionContext> context, CtcPrewarmReason reason) override;
  DurationSplitRouting::Status durationSplitStatus() const override { return status; }
  void setDurationSplitStatus(DurationSplitRouting::Status s) override { status = std::move(s); }
  std::optional<DurationSplitRouting::Suppression> durationSplitSuppression() const override { return suppression; }
  void setDurationSplitSuppression(std::optional<DurationSplitRouting::Suppression> s) override { suppression = s; }
};

class FakeBooster final : public BatchVocabularyBooster {
 public:
  std::optional<Result> answer;
  int rescores = 0, resets = 0;
  std::optional<bool> lastScreenText;

  runtime::Task<std::optional<Result>> rescore(std::string text, std::vector<brannowick::TokenTiming> timings,
                                               std::vector<float> samples, AcousticVocabularySnapshot snapshot,
                                               bool screenTextEnabled, CtcModels ctcModels) override;
  runtime::Task<void> reset() override;
};

// An environment over the fakes: connected, boosting off, screen text on,
// the split's test flag off, a fixed uptime and no memory figures.
ParakeetServiceEnvironment fakeEnvironment(std::shared_ptr<FakeSpeechScript> script);

}  // namespace zorel::testing
