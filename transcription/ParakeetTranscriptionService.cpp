#include "transcription/ParakeetTranscriptionService.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <system_error>

#include "runtime/Cancellation.h"
#include "runtime/Runtime.h"
#include "speech/asr/AsrTranscript.h"
#include "speech/foundation/DomainError.h"
#include "transcription/BoostingVocabulary.h"
#include "transcription/DurationSplitRouting.h"
#include "transcription/ErrorView.h"
#include "transcription/ModelFiles.h"
#include "transcription/ParakeetDownloadProgressRelay.h"
#include "transcription/TranscriptionError.h"

namespace zorel {

namespace fs = std::filesystem;
namespace DSR = DurationSplitRouting;
using runtime::Task;

namespace {

std::string format(const char* pattern, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, pattern, value);
  return buffer;
}

// The first 8 characters of a random UUID's text form: 8 hexadecimal digits.
std::string newRequestIdentifier() {
  static thread_local std::mt19937_64 engine{std::random_device{}()};
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%08X", static_cast<unsigned>(engine() & 0xffffffffu));
  return buffer;
}

std::string describe(const std::exception_ptr& error) { return viewError(error).description; }

void report(const PreparationProgressHandler& progress, const TranscriptionPreparationState& state) {
  if (progress) progress(state);
}

}  // namespace

struct ParakeetTranscriptionService::Route {
  std::shared_ptr<ParakeetContextActor> actor;
  AsrModelVersion version = AsrModelVersion::v3;
  bool usesResident = false;
  std::string reason;
  bool reported = false;
};

struct ParakeetTranscriptionService::Recognition {
  brannowick::ASRResult result;
  double returnedAtUptime = 0;
  std::optional<std::string> fallbackText;
};

std::shared_ptr<ParakeetTranscriptionService> ParakeetTranscriptionService::create(
    ParakeetServiceEnvironment environment) {
  return std::shared_ptr<ParakeetTranscriptionService>(new ParakeetTranscriptionService(std::move(environment)));
}

ParakeetTranscriptionService::ParakeetTranscriptionService(ParakeetServiceEnvironment environment)
    : env_(std::move(environment)) {}

void ParakeetTranscriptionService::mark(LatencyMark m, std::optional<std::uint64_t> trace,
                                        std::optional<double> time) const {
  if (env_.markLatency) env_.markLatency(m, trace, time);
}

// MARK: - State and preparation

AsrModelVersion ParakeetTranscriptionService::modelVersion(const TranscriptionModelContext& context) {
  if (auto model = modelOptionFromRawValue(context.identifier))
    if (auto version = asrModelVersion(*model)) return *version;
  return context.isEnglishOnly ? AsrModelVersion::v2 : AsrModelVersion::v3;
}

bool ParakeetTranscriptionService::isPrepared(const TranscriptionModelContext& context) const {
  return activeContextIdentifier_ && *activeContextIdentifier_ == context.contextIdentifier() && contextActor_;
}

bool ParakeetTranscriptionService::isModelCached(const TranscriptionModelContext& context) const {
  const auto version = modelVersion(context);
  return env_.speech.models->modelsExist(env_.speech.models->modelsDirectory(version), version);
}

bool ParakeetTranscriptionService::hasCompleteModelCache(ModelOption model, const AsrModelRepository& repository) {
  const auto version = asrModelVersion(model);
  if (!version) return false;
  const fs::path folder = repository.modelsDirectory(*version);
  if (!repository.modelsExist(folder, *version)) return false;
  return folderHasRequiredModels(folder, requiredCacheItems(model));
}

bool ParakeetTranscriptionService::folderHasRequiredModels(const fs::path& folder,
                                                           const std::vector<std::string>& items) {
  for (const auto& item : items)
    if (!modelFolderHasFiles(folder / item, isCompiledModelItem(item))) return false;
  std::error_code ec;
  // Links are not followed: a link out of the cache says nothing about it.
  fs::recursive_directory_iterator walk(folder, fs::directory_options::none, ec);
  if (ec) return true;
  for (auto it = walk; it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->path().extension() == ".partial") return false;
  }
  return true;
}

void ParakeetTranscriptionService::logMemoryUsage(const std::string& label) const {
  const auto memory = env_.processMemory ? env_.processMemory() : std::nullopt;
  const double mebibyte = 1048576.0;
  const double used = memory ? static_cast<double>(memory->residentBytes) / mebibyte : 0;
  const double total = memory ? static_cast<double>(memory->virtualBytes) / mebibyte : 0;
  logger.info("💾 MEMORY " + label + ": Used: " + format("%.1f", used) + "MB, Total: " + format("%.1f", total) + "MB");
}

Task<brannowick::AsrModels> ParakeetTranscriptionService::loadModels(fs::path folder, AsrModelVersion version,
                                                                     runtime::TaskPriority priority) {
  const auto configuration = env_.makeConfiguration(true);
  auto repository = env_.speech.models;
  auto work = [repository, folder, configuration, version]() -> Task<brannowick::AsrModels> {
    runtime::checkCancellation();
    co_return repository->load(folder, configuration, version);
  };
  auto child = runtime::spawnBackground(work, priority);
  auto registration = runtime::onTaskCancelled([child] { child.cancel(); });
  brannowick::AsrModels models = co_await child;
  registration.reset();
  runtime::checkCancellation();
  co_return models;
}

Task<void> ParakeetTranscriptionService::prepare(TranscriptionModelContext context,
                                                 PreparationProgressHandler progress) {
  auto self = shared_from_this();
  const std::int64_t myGeneration = ++preparationGeneration_;
  auto overtaken = [&] { return preparationGeneration_ != myGeneration || runtime::isCancelled(); };
  runtime::checkCancellation();
  const std::string identifier = context.contextIdentifier();

  logger.info("🚀 PARAKET PREPARE START: Starting Parakeet model preparation");
  logger.info("📊 MODEL CONTEXT: " + context.identifier);
  logger.debug("📁 CACHE DIRECTORY: " + context.cacheDirectoryName);

  if (activeContextIdentifier_ == identifier && contextActor_) {
    logger.info("✅ ALREADY PREPARED: Parakeet model is already prepared and ready");
    report(progress, TranscriptionPreparationState::ready());
    co_return;
  }

  if (activeContextIdentifier_ && *activeContextIdentifier_ != identifier) {
    logger.info("🔄 MODEL CONTEXT CHANGE: Releasing the previously loaded artifact");
    co_await cancelLiveSession();
    auto previous = std::exchange(contextActor_, nullptr);
    activeContextIdentifier_.reset();
    if (previous) co_await previous->cleanup();
    if (overtaken()) throw runtime::CancellationError();
  }

  logger.info("🔍 CACHE CHECK: Checking if model is available locally");
  const AsrModelVersion version = modelVersion(context);
  const fs::path folder = env_.speech.models->modelsDirectory(version);
  std::optional<brannowick::AsrModels> models;
  if (isModelCached(context)) {
    report(progress, TranscriptionPreparationState::checkingCache());
    report(progress, TranscriptionPreparationState::loading());
    std::exception_ptr loadError;
    try {
      models = co_await loadModels(folder, version, runtime::TaskPriority::userInitiated);
    } catch (...) {
      loadError = std::current_exception();
    }
    if (loadError) {
      if (runtime::isCancelled() || preparationGeneration_ != myGeneration) throw runtime::CancellationError();
      if (!env_.isConnected()) std::rethrow_exception(loadError);
      logger.error("Cached model could not load; attempting SDK recovery: " + describe(loadError));
      models.reset();
    }
  }
  if (overtaken()) throw runtime::CancellationError();

  if (!models) {
    logger.info("❌ CACHE MISS: Model not found locally, checking network availability");
    if (!env_.isConnected()) {
      logger.error("❌ OFFLINE: Cannot download model - device is offline");
      throw TranscriptionError::modelNotAvailableOffline();
    }
    logger.info("🌐 DOWNLOAD START: Network available, starting download via Brannowick (version: " +
                std::string(brannowick::versionName(version)) + ")");
    report(progress, TranscriptionPreparationState::downloading(0, "Checking model files..."));
    runtime::checkCancellation();
    // The package reports from its own thread; states reach the caller on
    // the main actor, in order.
    auto mainActor = runtime::mainExecutor();
    auto relay = std::make_shared<ParakeetDownloadProgressRelay>(
        progress ? PreparationProgressHandler([progress, mainActor](const TranscriptionPreparationState& s) {
          mainActor->post([progress, s] { progress(s); });
        })
                 : PreparationProgressHandler());
    auto repository = env_.speech.models;
    const auto configuration = env_.makeConfiguration(true);
    auto work = [repository, relay, version, configuration]() -> Task<brannowick::AsrModels> {
      const brannowick::ProgressHandler onProgress = [relay](const brannowick::DownloadProgress& p) { relay->relay(p); };
      const std::stop_token stop = runtime::currentStopToken();
      const fs::path downloaded = repository->download(std::nullopt, version, onProgress, stop);
      co_return repository->loadWithRecovery(downloaded, configuration, version, onProgress, stop);
    };
    auto child = runtime::spawnBackground(work, runtime::TaskPriority::userInitiated);
    auto registration = runtime::onTaskCancelled([child] { child.cancel(); });
    models = co_await child;
    registration.reset();
    logger.info("✅ DOWNLOAD COMPLETE: Brannowick downloadAndLoad completed successfully");
    report(progress, TranscriptionPreparationState::downloading(1.0, "Download complete"));
  }

  logger.info("🔧 ACTOR SETUP: Setting up ParakeetContextActor");
  auto actor = std::make_shared<ParakeetContextActor>(env_.speech.makeBatchRecognizer);
  logger.info("🚀 ACTOR INITIALIZATION: Starting actor initialization");
  logMemoryUsage("BEFORE ACTOR INITIALIZATION");
  runtime::checkCancellation();
  report(progress, TranscriptionPreparationState::loading());
  co_await actor->initialize(std::move(*models), identifier);
  logMemoryUsage("AFTER ACTOR INITIALIZATION");
  logger.info("✅ ACTOR INITIALIZED: ParakeetContextActor initialized successfully");

  if (overtaken()) {
    if (actor->isFullyInitialized()) co_await actor->cleanup();
    throw runtime::CancellationError();
  }
  contextActor_ = std::move(actor);
  activeContextIdentifier_ = identifier;
  logger.info("✅ PREPARE COMPLETE: Parakeet model preparation completed successfully");
  report(progress, TranscriptionPreparationState::ready());
}

Task<void> ParakeetTranscriptionService::unload(TranscriptionModelContext context) {
  auto self = shared_from_this();
  ++preparationGeneration_;
  logger.info("🗑️ PARAKET UNLOAD START: Starting Parakeet model unload");
  logger.debug("📊 CONTEXT ID: " + context.identifier);
  logger.debug("📊 ACTIVE CONTEXT: " + activeContextIdentifier_.value_or("nil"));
  logMemoryUsage("BEFORE PARAKET UNLOAD");
  if (!activeContextIdentifier_ || *activeContextIdentifier_ != context.contextIdentifier()) {
    logger.debug("ℹ️ UNLOAD SKIP: Context mismatch, skipping unload");
    co_return;
  }
  co_await cancelLiveSession();
  if (env_.booster) co_await env_.booster->reset();
  auto actor = std::exchange(contextActor_, nullptr);
  activeContextIdentifier_.reset();
  if (actor && actor->isFullyInitialized()) {
    logger.info("🔧 ACTOR CLEANUP: Cleaning up fully initialized ParakeetContextActor");
    co_await actor->cleanup();
  } else if (actor) {
    logger.error("⚠️ ACTOR PARTIAL CLEANUP: Actor not fully initialized, releasing");
  }
  logMemoryUsage("AFTER PARAKET UNLOAD");
  logger.info("✅ PARAKET UNLOAD COMPLETE: Parakeet model unloaded successfully");
}

// MARK: - CTC tokenizer

Task<std::shared_ptr<const CtcTokenizer>> ParakeetTranscriptionService::loadCtcTokenizer(CtcModels models) {
  auto self = shared_from_this();
  const std::string key(variantName(models.variant));
  if (ctcTokenizer_ && ctcTokenizerVariantKey_ == key) co_return ctcTokenizer_;
  if (ctcTokenizerLoadTask_) {
    auto inFlight = *ctcTokenizerLoadTask_;
    co_return co_await inFlight;
  }
  auto cacheDirectory = env_.speech.ctcCacheDirectory;
  auto loader = env_.speech.loadCtcTokenizer;
  const CtcModelVariant variant = models.variant;
  auto work = [cacheDirectory, loader, variant]() -> Task<std::shared_ptr<const CtcTokenizer>> {
    if (!cacheDirectory || !loader)
      throw brannowick::DomainError("CtcTokenizer", -1, "The CTC tokenizer is not available in this build.");
    co_return loader(cacheDirectory(variant));
  };
  auto task = runtime::spawnBackground(work);
  ctcTokenizerLoadTask_ = task;
  try {
    auto tokenizer = co_await task;
    ctcTokenizer_ = tokenizer;
    ctcTokenizerVariantKey_ = key;
    ctcTokenizerLoadTask_.reset();
    co_return tokenizer;
  } catch (...) {
    ctcTokenizerLoadTask_.reset();
    throw;
  }
}

Task<void> ParakeetTranscriptionService::prewarmCtcTokenizer(std::optional<TranscriptionContext> context,
                                                             CtcModels models) {
  auto self = shared_from_this();
  if (!env_.vocabularyBoostingEnabled()) co_return;
  const auto words = env_.dictionaryWords ? env_.dictionaryWords() : std::vector<std::string>{};
  if (!hasBoostableVocabulary(words, context)) co_return;
  std::exception_ptr failure;
  try {
    co_await loadCtcTokenizer(std::move(models));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) logger.error("CTC tokenizer prewarm failed: " + describe(failure));
}

// MARK: - Live session (none)

Task<void> ParakeetTranscriptionService::ingestLiveAudio(std::shared_ptr<const platform::AudioPcmBuffer>) {
  co_await runtime::onMainActor();
  throw brannowick::DomainError("ParakeetTranscriptionService", -11, "Live session not active");
}

Task<TranscriptionResult> ParakeetTranscriptionService::finishLiveSession() {
  co_await runtime::onMainActor();
  throw brannowick::DomainError("ParakeetTranscriptionService", -12, "Live session not active");
}

Task<void> ParakeetTranscriptionService::cancelLiveSession() { co_await runtime::onMainActor(); }

// MARK: - Transcription

ParakeetTranscriptionService::Route ParakeetTranscriptionService::route(const std::optional<ModelOption>& selected,
                                                                        const TranscriptionRequest& request,
                                                                        double duration,
                                                                        const TranscriptionModelContext& context) {
  Route r;
  r.actor = contextActor_;
  r.version = modelVersion(context);
  r.reported = selected == ModelOption::parakeetTdt06b || selected == ModelOption::parakeetUltra;
  if (env_.isRunningTests) {
    r.reason = "off";
  } else if (selected != ModelOption::parakeetUltra) {
    r.reason = "selected_not_ultra";
  } else if (!request.allowsDurationSplit || request.audioSource != AudioSource::microphone) {
    r.reason = "not_batch";
  } else if (duration >= 3.0) {
    r.reason = "at_or_above_threshold";
  } else if (!durationSplitActor_ || !durationSplitVersion_) {
    r.reason = "v2_not_ready";
  } else {
    r.reason = "below_threshold";
    r.actor = durationSplitActor_;
    r.version = *durationSplitVersion_;
    r.usesResident = true;
    durationSplitUses_.beginUse();
  }
  return r;
}

Task<TranscriptionResult> ParakeetTranscriptionService::transcribe(TranscriptionRequest request,
                                                                   TranscriptionModelContext context) {
  auto self = shared_from_this();
  const std::string requestId = newRequestIdentifier();
  const auto sampleCount = static_cast<std::int64_t>(request.samples.size());
  // A rate that is not a finite number, or so large that the minimum sample
  // count would not fit, is refused before any arithmetic depends on it.
  if (!std::isfinite(request.sampleRate) || request.sampleRate > 1e12) {
    logger.error("⚠️ INVALID SAMPLE RATE [REQ-" + requestId + "]: " + format("%f", request.sampleRate));
    throw brannowick::DomainError("ParakeetTranscriptionService", -13,
                                  "Audio has an invalid sample rate (" + format("%g", request.sampleRate) + " Hz)");
  }
  const double rate = std::max(request.sampleRate, 1.0);
  const double duration =
      request.voiceDuration > 0 ? request.voiceDuration : static_cast<double>(sampleCount) / rate;
  const auto minimumSamples = static_cast<std::int64_t>(std::ceil(rate * TranscriptionError::kMinimumDurationSeconds));

  logger.info("🎤 PARAKET TRANSCRIPTION START [REQ-" + requestId + "]: samples=" + std::to_string(sampleCount) + " (" +
              format("%.2f", duration) + "s)");
  logger.debug("📊 AUDIO INFO [REQ-" + requestId + "]: Sample rate: " + format("%f", request.sampleRate) +
               ", Samples: " + std::to_string(sampleCount));
  if (sampleCount < minimumSamples) {
    logger.error("⚠️ AUDIO TOO SHORT [REQ-" + requestId + "]: " + std::to_string(sampleCount) + " samples (" +
                 format("%.2f", duration) + "s), minimum " + format("%.2f", TranscriptionError::kMinimumDurationSeconds) +
                 "s required");
    throw TranscriptionError::audioTooShort(duration);
  }

  if (!isPrepared(context)) {
    logger.info("🔄 AUTO-PREPARE: Model not prepared, auto-preparing");
    co_await prepare(context);
    logger.info("🔄 RECURSIVE CALL: Calling transcribe again after preparation");
    co_return co_await transcribe(std::move(request), std::move(context));
  }

  const std::optional<ModelOption> selected = modelOptionFromRawValue(context.identifier);
  Route chosen = route(selected, request, duration, context);

  std::optional<AcousticVocabularySnapshot> snapshot = request.vocabularySnapshot;
  std::optional<DictionaryProcessingSnapshot> dictionary;
  if (!snapshot && request.allowVocabularyBoosting && env_.vocabularyBoostingEnabled())
    dictionary = env_.captureDictionarySnapshot ? env_.captureDictionarySnapshot() : DictionaryProcessingSnapshot{};

  logger.info("🚀 PARAKET TRANSCRIBE [REQ-" + requestId + "]: Entering actor queue...");
  mark(LatencyMark::inferenceStart, request.latencyTraceID);

  // The recognition runs as a child while the main actor builds the snapshot.
  std::weak_ptr<ParakeetTranscriptionService> weakSelf = self;
  auto uptime = env_.uptime;
  auto routeActor = chosen.actor;
  auto selectedActor = contextActor_;
  const bool usesResident = chosen.usesResident;
  auto samples = std::make_shared<const std::vector<float>>(std::move(request.samples));
  auto recognize = [weakSelf, uptime, routeActor, selectedActor, usesResident, samples]() -> Task<Recognition> {
    std::exception_ptr failure;
    try {
      auto result = co_await routeActor->transcribe(*samples);
      co_return Recognition{std::move(result), uptime(), std::nullopt};
    } catch (...) {
      failure = std::current_exception();
    }
    if (!usesResident || isCancellationError(failure) || runtime::isCancelled()) std::rethrow_exception(failure);
    const std::string text = describe(failure);
    co_await runtime::onMainActor();
    if (auto adapter = weakSelf.lock()) adapter->retireDurationSplitModelAfterFailure(routeActor, text);
    auto result = co_await selectedActor->transcribe(*samples);
    co_return Recognition{std::move(result), uptime(), text};
  };
  auto child = runtime::spawnBackground(recognize, runtime::TaskPriority::userInitiated);
  auto registration = runtime::onTaskCancelled([child] { child.cancel(); });

  if (dictionary) {
    std::optional<TranscriptionContext> resolved = request.transcriptionContext;
    if (request.deferredTranscriptionContext) {
      auto deferred = *request.deferredTranscriptionContext;
      resolved = co_await deferred;
    }
    // The snapshot only serves boosting: failing to build one must not cost
    // the transcript (nor leave the resident model's use count raised).
    try {
      snapshot = env_.makeVocabularySnapshot(resolved, *dictionary);
    } catch (const std::exception& e) {
      logger.error(std::string("Vocabulary snapshot could not be built: ") + e.what());
    }
  }

  std::optional<Recognition> recognition;
  std::exception_ptr recognitionError;
  try {
    recognition = co_await child;
  } catch (...) {
    recognitionError = std::current_exception();
  }
  registration.reset();
  if (recognitionError) {
    if (chosen.usesResident) durationSplitUses_.endUse();
    std::rethrow_exception(recognitionError);
  }

  mark(LatencyMark::inferenceEnd, request.latencyTraceID, recognition->returnedAtUptime);
  std::string reason = chosen.reason;
  AsrModelVersion versionUsed = chosen.version;
  if (recognition->fallbackText) {
    DSR::logEvent(DSR::Event::fallback);
    reason = "v2_failed";
    versionUsed = modelVersion(context);
  }
  if (chosen.reported) {
    const char* bucket = duration < 3.0 ? "<3s" : duration <= 10.0 ? "3-10s" : ">10s";
    DSR::logEventDetail("route", "model=" + std::string(brannowick::versionName(versionUsed)) + " reason=" + reason +
                                     " bucket=" + bucket);
  }

  const brannowick::ASRResult& asr = recognition->result;
  const std::vector<brannowick::TokenTiming> timings = asr.tokenTimings.value_or(std::vector<brannowick::TokenTiming>{});
  std::optional<BatchVocabularyBooster::Result> boost;
  if (request.allowVocabularyBoosting && request.sampleRate == 16000 && env_.vocabularyBoostingEnabled() && snapshot &&
      !runtime::isCancelled()) {
    mark(LatencyMark::boostStart, request.latencyTraceID);
    boost = co_await boostVocabulary(asr.text, timings, *samples, *snapshot, env_.captureScreenText());
    mark(LatencyMark::boostEnd, request.latencyTraceID);
  }

  logger.info("✅ PARAKET TRANSCRIPTION SUCCESS [REQ-" + requestId + "]: completed in actor");
  // The speech itself stays out of the system log.
  logger.debug("📝 TRANSCRIPTION TEXT [REQ-" + requestId + "]: '<private>'");
  logger.debug("📊 CONFIDENCE [REQ-" + requestId + "]: " + format("%f", asr.confidence));

  TranscriptionResult result;
  result.text = boost ? boost->text : asr.text;
  result.confidence = static_cast<double>(asr.confidence);
  result.ctcDetectedTerms = boost ? std::optional(boost->detectedTerms) : asr.ctcDetectedTerms;
  result.ctcAppliedTerms = boost ? std::optional(boost->appliedTerms) : asr.ctcAppliedTerms;
  for (const auto& w : brannowick::buildWordTimings(timings))
    result.wordTimings.push_back({w.word, w.startTime, w.endTime});
  result.rawText = asr.text;
  result.tokenTimings = timings;
  result.vocabularySnapshot = snapshot;
  result.vocabularyBoosting = boost;
  if (chosen.reported) result.asrModelUsed = std::string(brannowick::versionName(versionUsed));

  if (chosen.usesResident) durationSplitUses_.endUse();
  co_return result;
}

Task<std::optional<BatchVocabularyBooster::Result>> ParakeetTranscriptionService::boostVocabulary(
    std::string text, std::vector<brannowick::TokenTiming> timings, std::vector<float> samples,
    AcousticVocabularySnapshot snapshot, bool screenTextEnabled) {
  auto self = shared_from_this();
  if (!env_.vocabularyBoostingEnabled()) co_return std::nullopt;
  if (snapshot.trusted.empty() && (!screenTextEnabled || snapshot.contextual.empty())) co_return std::nullopt;
  auto parent = parentService.lock();
  if (!parent || !env_.booster) co_return std::nullopt;
  std::optional<CtcModels> ctc = co_await parent->loadCtcModels(false, true);
  if (!ctc) ctc = co_await parent->awaitCtcModels(300, true);
  if (!ctc) {
    TranscriptionContext warmUp;
    warmUp.timestamp = std::chrono::system_clock::now();
    warmUp.screenVocabulary = snapshot.screenTerms;
    warmUp.longTermVocabulary = snapshot.memoryTerms;
    std::weak_ptr<ASRService> weakParent = parent;
    auto prewarm = [weakParent, warmUp]() -> Task<void> {
      if (auto p = weakParent.lock()) co_await p->prewarmCtcModels(warmUp, ASRService::CtcPrewarmReason::transcriptionColdStart);
    };
    runtime::spawnOnMain(prewarm, runtime::TaskPriority::utility);
    co_return std::nullopt;
  }
  auto booster = env_.booster;
  co_await booster->gate.lock();
  std::optional<BatchVocabularyBooster::Result> boosted;
  try {
    boosted = co_await booster->rescore(std::move(text), std::move(timings), std::move(samples), std::move(snapshot),
                                        screenTextEnabled, *ctc);
  } catch (...) {
    // Boosting never fails a transcription: the transcript stays as recognised.
    boosted.reset();
  }
  booster->gate.unlock();
  co_return boosted;
}

// MARK: - Duration split

ParakeetTranscriptionService::CleanupTask ParakeetTranscriptionService::startCleanupTask(
    std::shared_ptr<ParakeetContextActor> actor) {
  std::optional<runtime::TaskHandle<void>> previous;
  if (durationSplitCleanupTask_) previous = durationSplitCleanupTask_->handle;
  auto self = shared_from_this();
  auto work = [self, actor, previous]() -> Task<void> {
    if (previous) {
      auto earlier = *previous;
      co_await earlier;
    }
    co_await self->durationSplitUses_.waitUntilIdle();
    co_await actor->cleanup();
  };
  return CleanupTask{nextCleanupId_++, runtime::spawnOnMain(work)};
}

Task<void> ParakeetTranscriptionService::retireDurationSplitActor(std::shared_ptr<ParakeetContextActor> actor) {
  auto self = shared_from_this();
  CleanupTask task = startCleanupTask(std::move(actor));
  durationSplitCleanupTask_ = task;
  co_await task.handle;
  if (durationSplitCleanupTask_ && durationSplitCleanupTask_->id == task.id) durationSplitCleanupTask_.reset();
}

void ParakeetTranscriptionService::retireDurationSplitModelAfterFailure(
    const std::shared_ptr<ParakeetContextActor>& actor, const std::string& reason) {
  if (!actor || durationSplitActor_ != actor) return;
  ++durationSplitGeneration_;
  durationSplitActor_.reset();
  durationSplitVersion_.reset();
  CleanupTask task = startCleanupTask(actor);
  durationSplitCleanupTask_ = task;
  std::weak_ptr<ParakeetTranscriptionService> weakSelf = shared_from_this();
  auto clear = [weakSelf, task]() -> Task<void> {
    auto handle = task.handle;
    co_await handle;
    if (auto self = weakSelf.lock())
      if (self->durationSplitCleanupTask_ && self->durationSplitCleanupTask_->id == task.id)
        self->durationSplitCleanupTask_.reset();
  };
  runtime::spawnOnMain(clear);
  if (auto parent = parentService.lock()) {
    parent->setDurationSplitSuppression(DSR::Suppression::retired);
    parent->setDurationSplitStatus(DSR::Status::of(DSR::Status::Kind::unavailableUntilRelaunch));
  }
  logger.error("Resident short-clip model failed and is retired: " + reason);
  DSR::logEvent(DSR::Event::retired);
}

Task<void> ParakeetTranscriptionService::loadDurationSplitModel(ModelOption model) {
  auto self = shared_from_this();
  const std::int64_t myGeneration = ++durationSplitGeneration_;
  const auto version = asrModelVersion(model);
  if (!version) throw TranscriptionError::modelNotAvailableOffline();
  if (durationSplitActor_ && durationSplitVersion_ == *version) co_return;
  if (durationSplitCleanupTask_) {
    auto pending = durationSplitCleanupTask_->handle;
    co_await pending;
  }
  if (durationSplitGeneration_ != myGeneration) throw runtime::CancellationError();
  const fs::path folder = env_.speech.models->modelsDirectory(*version);
  if (!hasCompleteModelCache(model, *env_.speech.models)) throw TranscriptionError::modelNotAvailableOffline();
  logMemoryUsage("BEFORE DURATION SPLIT LOAD");
  brannowick::AsrModels models = co_await loadModels(folder, *version, runtime::TaskPriority::utility);
  auto actor = std::make_shared<ParakeetContextActor>(env_.speech.makeBatchRecognizer);
  std::exception_ptr initError;
  try {
    co_await actor->initialize(std::move(models), "duration-split-" + std::string(brannowick::versionName(*version)));
  } catch (...) {
    initError = std::current_exception();
  }
  if (initError) {
    co_await actor->cleanup();
    std::rethrow_exception(initError);
  }
  if (durationSplitGeneration_ != myGeneration || runtime::isCancelled()) {
    co_await actor->cleanup();
    throw runtime::CancellationError();
  }
  auto previous = std::exchange(durationSplitActor_, actor);
  durationSplitVersion_ = *version;
  logMemoryUsage("AFTER DURATION SPLIT LOAD");
  if (previous) co_await retireDurationSplitActor(std::move(previous));
}

Task<void> ParakeetTranscriptionService::unloadDurationSplitModel() {
  auto self = shared_from_this();
  ++durationSplitGeneration_;
  if (durationSplitActor_) {
    auto actor = std::exchange(durationSplitActor_, nullptr);
    durationSplitVersion_.reset();
    co_await retireDurationSplitActor(std::move(actor));
    logMemoryUsage("AFTER DURATION SPLIT UNLOAD");
  } else if (durationSplitCleanupTask_) {
    auto pending = durationSplitCleanupTask_->handle;
    co_await pending;
  }
}

}  // namespace zorel
