// The adapter of the end-of-utterance voice model: a cache-aware streaming
// recognizer fed in 160 ms chunks. A dictation's whole recording is handed
// over at the stop and fed chunk by chunk, then finished into one transcript;
// the live operations let a streaming pipeline push audio while the user
// speaks. Missing model files are downloaded from the model hub when the
// network is up.
//
//   auto adapter = ParakeetEouTranscriptionService::create(environment);
//   co_await adapter->prepare(eouContext, showProgress);
//   auto result = co_await adapter->transcribe(std::move(request), eouContext);   // text only
//
// Errors of its own: domain "ParakeetEouTranscriptionService", code -1 "EOU
// manager not initialized", -3 / -4 "EOU live session not active" (ingest /
// finish without a recognizer), -2 for a model folder outside the models
// folder.
// Main-actor only; the recognizer runs on its own serial executor.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/log/UnifiedLog.h"
#include "runtime/SerialExecutor.h"
#include "transcription/LiveStreamingTranscriptionService.h"
#include "transcription/SpeechBackend.h"
#include "transcription/TranscriptionService.h"

namespace zorel {

struct EouServiceEnvironment {
  std::function<std::unique_ptr<EouRecognizer>(const EouRecognizer::Options&)> makeRecognizer;
  std::function<brannowick::ml::ModelConfiguration(bool)> makeConfiguration;
  std::function<bool()> isConnected;
  // The speech package's models folder ("Brannowick/Models" in the data folder).
  std::function<std::filesystem::path()> modelsRoot;
};

class ParakeetEouTranscriptionService final : public TranscriptionService,
                                              public LiveStreamingTranscriptionService,
                                              public std::enable_shared_from_this<ParakeetEouTranscriptionService> {
 public:
  static std::shared_ptr<ParakeetEouTranscriptionService> create(EouServiceEnvironment environment);

  const TranscriptionProvider provider = TranscriptionProvider::parakeetEou;
  const platform::Logger logger{"com.vorstane.app", "ParakeetEOU"};
  static constexpr int kChunkMilliseconds = 160;
  static constexpr std::size_t kChunkSamples = 2560;  // 160 ms at 16 kHz
  static constexpr double kTargetSampleRate = 16000.0;

  bool isPrepared(const TranscriptionModelContext& context) const override;
  bool isModelCached(const TranscriptionModelContext& context) const override;
  runtime::Task<void> prepare(TranscriptionModelContext context, PreparationProgressHandler progress = {}) override;
  void cancelPreparation() override { ++preparationGeneration_; }
  bool supportsDeferredTranscriptionContext() const override { return false; }
  runtime::Task<TranscriptionResult> transcribe(TranscriptionRequest request,
                                                TranscriptionModelContext context) override;
  runtime::Task<void> unload(TranscriptionModelContext context) override;

  runtime::Task<void> ingestLiveAudio(std::shared_ptr<const platform::AudioPcmBuffer> buffer) override;
  runtime::Task<TranscriptionResult> finishLiveSession() override;
  runtime::Task<void> cancelLiveSession() override;
  std::optional<LiveStreamingSessionDiagnostics> takeLastSessionDiagnostics() override { return std::nullopt; }

  // The context's model folder: the models folder joined with its cache
  // folder name. Throws the adapter error -2 when that leaves the models folder.
  std::filesystem::path modelFolder(const TranscriptionModelContext& context) const;

  std::int64_t preparationGeneration() const { return preparationGeneration_; }
  const std::optional<std::string>& activeContextIdentifier() const { return activeContextIdentifier_; }
  bool hasRecognizer() const { return recognizer_ != nullptr; }

 private:
  explicit ParakeetEouTranscriptionService(EouServiceEnvironment environment);

  struct Recognizer;
  runtime::Task<void> resetRecognizer(std::shared_ptr<Recognizer> recognizer);

  EouServiceEnvironment env_;
  std::shared_ptr<Recognizer> recognizer_;
  std::optional<std::string> activeContextIdentifier_;
  std::int64_t preparationGeneration_ = 0;
};

// Thins the model downloader's progress for the caller: a report that moves
// less than 0.01 past the last forwarded fraction is dropped, so progress
// never goes backwards. Thread-safe; the handler runs outside the lock.
class EouDownloadProgressRelay {
 public:
  explicit EouDownloadProgressRelay(PreparationProgressHandler handler) : handler_(std::move(handler)) {}
  void relay(double fraction, const std::string& message);

 private:
  std::mutex mutex_;  // guards lastForwarded_
  double lastForwarded_ = 0.0;
  const PreparationProgressHandler handler_;
};

// A capture buffer of the audio layer as a buffer of the speech package
// (32-bit float, non-interleaved, same rate and channels); none when it
// cannot be made.
std::optional<brannowick::AudioPCMBuffer> toPackageBuffer(const platform::AudioPcmBuffer& buffer);

}  // namespace zorel
