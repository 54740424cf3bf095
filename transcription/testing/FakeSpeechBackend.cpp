#include "transcription/testing/FakeSpeechBackend.h"

#include <fstream>

#include "runtime/Sleep.h"
#include "speech/foundation/DomainError.h"
#include "transcription/ModelFiles.h"

namespace zorel::testing {

namespace fs = std::filesystem;

std::string fakeTranscript(AsrModelVersion version) {
  return "text from " + std::string(brannowick::versionName(version));
}

namespace {

class FakeModelRepository final : public AsrModelRepository {
 public:
  explicit FakeModelRepository(std::shared_ptr<FakeSpeechScript> script) : script_(std::move(script)) {}

  fs::path modelsRoot() const override { return script_->root; }

  bool modelsExist(const fs::path&, AsrModelVersion version) const override {
    std::lock_guard lock(script_->mutex);
    return script_->present.count(version) > 0;
  }

  brannowick::AsrModels load(const fs::path&, const brannowick::ml::ModelConfiguration& configuration,
                             AsrModelVersion version) override {
    std::function<void()> hook;
    {
      std::lock_guard lock(script_->mutex);
      ++script_->loads;
      hook = script_->onLoad;
      if (auto it = script_->loadErrors.find(version); it != script_->loadErrors.end() && it->second)
        std::rethrow_exception(it->second);
    }
    if (hook) hook();
    brannowick::AsrModels models;
    models.version = version;
    models.configuration = configuration;
    return models;
  }

  fs::path download(const std::optional<fs::path>& folder, AsrModelVersion version,
                    const brannowick::ProgressHandler& progress, std::stop_token) override {
    std::function<void()> hook;
    std::vector<brannowick::DownloadProgress> reports;
    {
      std::lock_guard lock(script_->mutex);
      ++script_->downloads;
      hook = script_->onDownload;
      reports = script_->downloadReports;
      if (script_->downloadError) std::rethrow_exception(script_->downloadError);
    }
    for (const auto& r : reports)
      if (progress) progress(r);
    if (hook) hook();
    std::lock_guard lock(script_->mutex);
    script_->present.insert(version);
    return folder.value_or(modelsDirectory(version));
  }

  brannowick::AsrModels loadWithRecovery(const fs::path& folder, const brannowick::ml::ModelConfiguration& configuration,
                                         AsrModelVersion version, const brannowick::ProgressHandler&,
                                         std::stop_token) override {
    {
      std::lock_guard lock(script_->mutex);
      ++script_->recoveries;
      if (script_->recoveryError) std::rethrow_exception(script_->recoveryError);
      script_->loadErrors.erase(version);  // recovery replaced the damaged files
    }
    return load(folder, configuration, version);
  }

 private:
  std::shared_ptr<FakeSpeechScript> script_;
};

class FakeBatchRecognizer final : public BatchRecognizer {
 public:
  explicit FakeBatchRecognizer(std::shared_ptr<FakeSpeechScript> script) : script_(std::move(script)) {}

  void initialize(const brannowick::AsrModels& models) override {
    std::function<void()> hook;
    {
      std::lock_guard lock(script_->mutex);
      ++script_->initializations;
      version_ = models.version;
      hook = script_->onInitialize;
    }
    if (hook) hook();
  }

  brannowick::ASRResult transcribe(std::span<const float> samples, std::stop_token) override {
    std::function<void(AsrModelVersion)> hook;
    {
      std::lock_guard lock(script_->mutex);
      if (!version_) throw brannowick::DomainError("AsrManager", -1, "AsrManager not initialized");
      script_->transcribedOn.push_back(*version_);
      hook = script_->onTranscribe;
    }
    if (hook) hook(*version_);
    std::lock_guard lock(script_->mutex);
    if (auto it = script_->transcribeErrors.find(*version_); it != script_->transcribeErrors.end() && it->second)
      std::rethrow_exception(it->second);
    brannowick::ASRResult result;
    result.text = fakeTranscript(*version_);
    result.confidence = 0.875f;
    result.duration = static_cast<double>(samples.size()) / 16000.0;
    if (!script_->tokenTimings.empty()) result.tokenTimings = script_->tokenTimings;
    return result;
  }

  void cleanup() override {
    std::lock_guard lock(script_->mutex);
    ++script_->cleanups;
    version_.reset();
  }

 private:
  std::shared_ptr<FakeSpeechScript> script_;
  std::optional<AsrModelVersion> version_;
};

void writeByte(const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << 'x';
}

}  // namespace

std::shared_ptr<AsrModelRepository> makeFakeModelRepository(std::shared_ptr<FakeSpeechScript> script) {
  return std::make_shared<FakeModelRepository>(std::move(script));
}

std::function<std::unique_ptr<BatchRecognizer>()> makeFakeRecognizerFactory(std::shared_ptr<FakeSpeechScript> script) {
  return [script]() -> std::unique_ptr<BatchRecognizer> {
    {
      std::lock_guard lock(script->mutex);
      ++script->recognizersMade;
    }
    return std::make_unique<FakeBatchRecognizer>(script);
  };
}

SpeechBackend makeFakeSpeechBackend(std::shared_ptr<FakeSpeechScript> script) {
  SpeechBackend backend;
  backend.models = makeFakeModelRepository(script);
  backend.makeBatchRecognizer = makeFakeRecognizerFactory(script);
  backend.ctcCacheDirectory = [root = script->root](CtcModelVariant v) { return root / std::string(variantName(v)); };
  backend.loadCtcTokenizer = [](const fs::path& folder) {
    auto tokenizer = std::make_shared<CtcTokenizer>();
    tokenizer->folder = folder;
    return std::shared_ptr<const CtcTokenizer>(tokenizer);
  };
  return backend;
}

void layOutModelFolder(const fs::path& folder, const std::vector<std::string>& items) {
  for (const auto& item : items) {
    if (isCompiledModelItem(item)) {
      for (const char* inner : {"model.mil", "coremldata.bin", "weights/weight.bin"}) writeByte(folder / item / inner);
    } else {
      writeByte(folder / item);
    }
  }
}

void FakeEouRecognizer::loadModels(const fs::path& folder) {
  std::lock_guard lock(script_->mutex);
  script_->loadedFolders.push_back(folder);
  if (script_->loadError) std::rethrow_exception(script_->loadError);
}

void FakeEouRecognizer::processAudioBuffer(const brannowick::AudioPCMBuffer& buffer) {
  std::lock_guard lock(script_->mutex);
  if (script_->processError) std::rethrow_exception(script_->processError);
  script_->chunkSizes.push_back(buffer.frameLength());
  script_->chunkRates.push_back(buffer.format().sampleRate);
}

std::string FakeEouRecognizer::finish() {
  std::lock_guard lock(script_->mutex);
  ++script_->finishes;
  return script_->chunkSizes.empty() ? std::string() : script_->transcript;
}

void FakeEouRecognizer::reset() {
  std::lock_guard lock(script_->mutex);
  ++script_->resets;
  script_->chunkSizes.clear();
  script_->chunkRates.clear();
}

runtime::Task<std::optional<CtcModels>> FakeASRService::loadCtcModels(bool, bool) {
  ++loadCalls;
  co_return loaded;
}

runtime::Task<std::optional<CtcModels>> FakeASRService::awaitCtcModels(int timeoutMilliseconds, bool) {
  ++awaitCalls;
  awaitTimeouts.push_back(timeoutMilliseconds);
  co_await runtime::sleepFor(std::chrono::milliseconds(timeoutMilliseconds));
  co_return afterWaiting;
}

runtime::Task<void> FakeASRService::prewarmCtcModels(std::optional<TranscriptionContext> context,
                                                     CtcPrewarmReason reason) {
  prewarms.emplace_back(std::move(context), reason);
  co_return;
}

runtime::Task<std::optional<BatchVocabularyBooster::Result>> FakeBooster::rescore(
    std::string text, std::vector<brannowick::TokenTiming>, std::vector<float>, AcousticVocabularySnapshot, bool screen,
    CtcModels) {
  ++rescores;
  lastScreenText = screen;
  if (!answer) co_return std::nullopt;
  auto result = *answer;
  if (result.text.empty()) result.text = text + " (boosted)";
  co_return result;
}

runtime::Task<void> FakeBooster::reset() {
  ++resets;
  co_return;
}

ParakeetServiceEnvironment fakeEnvironment(std::shared_ptr<FakeSpeechScript> script) {
  ParakeetServiceEnvironment env = ParakeetServiceEnvironment::standard();
  env.speech = makeFakeSpeechBackend(script);
  env.makeConfiguration = [](bool allow) {
    brannowick::ml::ModelConfiguration c;
    c.allowLowPrecisionAccumulationOnGPU = allow;
    return c;
  };
  env.isRunningTests = false;
  env.uptime = [] { return 1000.0; };
  env.processMemory = [] { return std::optional<ProcessMemory>{}; };
  env.booster = std::make_shared<FakeBooster>();
  return env;
}

}  // namespace zorel::testing
