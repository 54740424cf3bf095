// The batch recognizer adapter: finds a voice model in the speech package's
// cache or downloads it, loads it into a recognizer actor, and turns whole
// recordings into transcription results. While the large Ultra model is
// selected it keeps the smaller v2 model resident beside it and sends short
// microphone clips there (the duration split), falling back to Ultra and
// retiring the resident model when it fails. It boosts the user's vocabulary
// in the transcript when allowed, and never opens a live session.
//
//   auto adapter = ParakeetTranscriptionService::create(environment);
//   co_await adapter->prepare(ctx, showProgress);
//   TranscriptionResult r = co_await adapter->transcribe(std::move(request), ctx);
//
// Log lines go to subsystem "com.vorstane.app", category "ParakeetService";
// the transcript itself is logged as "<private>".
// Main-actor only; own it by std::shared_ptr (create()).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/log/UnifiedLog.h"
#include "runtime/Task.h"
#include "transcription/ASRService.h"
#include "transcription/DurationSplitUseTracker.h"
#include "transcription/LiveStreamingTranscriptionService.h"
#include "transcription/ParakeetContextActor.h"
#include "transcription/ParakeetServiceEnvironment.h"
#include "transcription/TranscriptionService.h"

namespace zorel {

class ParakeetTranscriptionService final : public TranscriptionService,
                                           public LiveStreamingTranscriptionService,
                                           public std::enable_shared_from_this<ParakeetTranscriptionService> {
 public:
  static std::shared_ptr<ParakeetTranscriptionService> create(ParakeetServiceEnvironment environment);

  const TranscriptionProvider provider = TranscriptionProvider::parakeet;
  const platform::Logger logger{"com.vorstane.app", "ParakeetService"};
  // The recording service; it sets itself when it hands the adapter out.
  std::weak_ptr<ASRService> parentService;

  // TranscriptionService
  bool isPrepared(const TranscriptionModelContext& context) const override;
  bool isModelCached(const TranscriptionModelContext& context) const override;
  runtime::Task<void> prepare(TranscriptionModelContext context, PreparationProgressHandler progress = {}) override;
  void cancelPreparation() override { ++preparationGeneration_; }
  bool supportsDeferredTranscriptionContext() const override { return true; }
  runtime::Task<TranscriptionResult> transcribe(TranscriptionRequest request,
                                                TranscriptionModelContext context) override;
  runtime::Task<void> unload(TranscriptionModelContext context) override;

  // LiveStreamingTranscriptionService: no live session ever exists here.
  // ingest fails with domain "ParakeetTranscriptionService" code -11, finish
  // with -12, both "Live session not active".
  runtime::Task<void> ingestLiveAudio(std::shared_ptr<const platform::AudioPcmBuffer> buffer) override;
  runtime::Task<TranscriptionResult> finishLiveSession() override;
  runtime::Task<void> cancelLiveSession() override;
  std::optional<LiveStreamingSessionDiagnostics> takeLastSessionDiagnostics() override { return std::nullopt; }

  // The speech package's version of a model context: its voice model's, else
  // v2 for an English-only context and v3 otherwise.
  static AsrModelVersion modelVersion(const TranscriptionModelContext& context);

  // Whether a voice model's cache is complete: the version's files exist and
  // every required item is really there, with no ".partial" file left by an
  // interrupted download anywhere below. False at once for models the
  // package does not serve as batch models.
  static bool hasCompleteModelCache(ModelOption model, const AsrModelRepository& repository);
  static bool folderHasRequiredModels(const std::filesystem::path& folder, const std::vector<std::string>& items);

  // Loads a version's models in a child task at `priority`; cancelling the
  // caller cancels the child, and a caller cancelled meanwhile gets
  // runtime::CancellationError (the loaded models are dropped).
  runtime::Task<brannowick::AsrModels> loadModels(std::filesystem::path folder, AsrModelVersion version,
                                                  runtime::TaskPriority priority);
  // "💾 MEMORY <label>: Used: <resident>MB, Total: <virtual>MB".
  void logMemoryUsage(const std::string& label) const;

  // The CTC tokenizer for the models' variant, loaded once and shared by
  // concurrent callers.
  runtime::Task<std::shared_ptr<const CtcTokenizer>> loadCtcTokenizer(CtcModels models);
  // Loads the tokenizer ahead of a dictation when boosting is on and there is
  // vocabulary to boost; failures are logged only.
  runtime::Task<void> prewarmCtcTokenizer(std::optional<TranscriptionContext> context, CtcModels models);

  // The resident short-clip model (the lifecycle calls these).
  runtime::Task<void> loadDurationSplitModel(ModelOption model);
  runtime::Task<void> unloadDurationSplitModel();
  // After an inference failure on `actor`: drops it (if still resident),
  // cleans it up once its uses end, and marks the split unavailable until
  // relaunch. Returns at once.
  void retireDurationSplitModelAfterFailure(const std::shared_ptr<ParakeetContextActor>& actor,
                                            const std::string& reason);
  runtime::Task<void> retireDurationSplitActor(std::shared_ptr<ParakeetContextActor> actor);

  // State, for the lifecycle and tests.
  const std::shared_ptr<ParakeetContextActor>& contextActor() const { return contextActor_; }
  const std::optional<std::string>& activeContextIdentifier() const { return activeContextIdentifier_; }
  std::int64_t preparationGeneration() const { return preparationGeneration_; }
  const std::shared_ptr<ParakeetContextActor>& durationSplitActor() const { return durationSplitActor_; }
  std::optional<AsrModelVersion> durationSplitVersion() const { return durationSplitVersion_; }
  std::int64_t durationSplitGeneration() const { return durationSplitGeneration_; }
  DurationSplitUseTracker& durationSplitUses() { return durationSplitUses_; }
  bool hasDurationSplitCleanupTask() const { return durationSplitCleanupTask_.has_value(); }
  const ParakeetServiceEnvironment& environment() const { return env_; }

 private:
  explicit ParakeetTranscriptionService(ParakeetServiceEnvironment environment);

  struct Route;
  struct Recognition;
  struct CleanupTask {
    std::uint64_t id = 0;
    runtime::TaskHandle<void> handle;
  };

  Route route(const std::optional<ModelOption>& selected, const TranscriptionRequest& request, double duration,
              const TranscriptionModelContext& context);
  runtime::Task<std::optional<BatchVocabularyBooster::Result>> boostVocabulary(
      std::string text, std::vector<brannowick::TokenTiming> timings, std::vector<float> samples,
      AcousticVocabularySnapshot snapshot, bool screenTextEnabled);
  CleanupTask startCleanupTask(std::shared_ptr<ParakeetContextActor> actor);
  void mark(LatencyMark mark, std::optional<std::uint64_t> trace, std::optional<double> time = std::nullopt) const;

  ParakeetServiceEnvironment env_;

  std::shared_ptr<ParakeetContextActor> contextActor_;
  std::optional<std::string> activeContextIdentifier_;
  std::int64_t preparationGeneration_ = 0;
  std::shared_ptr<const CtcTokenizer> ctcTokenizer_;
  std::optional<runtime::TaskHandle<std::shared_ptr<const CtcTokenizer>>> ctcTokenizerLoadTask_;
  std::optional<std::string> ctcTokenizerVariantKey_;

  std::shared_ptr<ParakeetContextActor> durationSplitActor_;
  std::optional<AsrModelVersion> durationSplitVersion_;
  std::int64_t durationSplitGeneration_ = 0;
  DurationSplitUseTracker durationSplitUses_;
  std::optional<CleanupTask> durationSplitCleanupTask_;
  std::uint64_t nextCleanupId_ = 1;
};

}  // namespace zorel
