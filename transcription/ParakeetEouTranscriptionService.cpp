#include "transcription/ParakeetEouTranscriptionService.h"

#include <cmath>

#include "runtime/Cancellation.h"
#include "runtime/Runtime.h"
#include "speech/foundation/AudioConverter.h"
#include "speech/foundation/DomainError.h"
#include "transcription/HuggingFaceModelDownloader.h"
#include "transcription/ModelFiles.h"
#include "transcription/TranscriptionError.h"

namespace zorel {

namespace fs = std::filesystem;
using runtime::Task;

namespace {

constexpr const char* kDomain = "ParakeetEouTranscriptionService";
constexpr const char* kDefaultOwner = "Tessermond";
constexpr const char* kDefaultRepository = "parakeet-realtime-eou-120m-coreml";
constexpr const char* kDefaultRevision = "main";

brannowick::DomainError adapterError(long code, const std::string& text) {
  return brannowick::DomainError(kDomain, code, text);
}

void report(const PreparationProgressHandler& progress, const TranscriptionPreparationState& state) {
  if (progress) progress(state);
}

// Feeds 16 kHz mono samples to the recognizer in 160 ms chunks and finishes.
std::string feedAndFinish(EouRecognizer& engine, const std::vector<float>& samples) {
  engine.reset();
  const auto format = *brannowick::AudioFormat::make(ParakeetEouTranscriptionService::kTargetSampleRate, 1);
  for (std::size_t start = 0; start < samples.size(); start += ParakeetEouTranscriptionService::kChunkSamples) {
    const std::size_t count = std::min(ParakeetEouTranscriptionService::kChunkSamples, samples.size() - start);
    auto buffer = brannowick::AudioPCMBuffer::make(format, static_cast<std::uint32_t>(count));
    if (!buffer) continue;  // costs this chunk only
    std::copy_n(samples.data() + start, count, buffer->floatChannel(0));
    buffer->setFrameLength(static_cast<std::uint32_t>(count));
    engine.processAudioBuffer(*buffer);
  }
  return engine.finish();
}

}  // namespace

struct ParakeetEouTranscriptionService::Recognizer {
  std::shared_ptr<EouRecognizer> engine;
  std::shared_ptr<runtime::SerialExecutor> executor =
      std::make_shared<runtime::SerialExecutor>(runtime::backgroundExecutor(), "StreamingEouAsrManager");
};

void EouDownloadProgressRelay::relay(double fraction, const std::string& message) {
  {
    std::lock_guard lock(mutex_);
    if (!(fraction - lastForwarded_ >= 0.01)) return;
    lastForwarded_ = fraction;
  }
  if (handler_) handler_(TranscriptionPreparationState::downloading(fraction, message));
}

std::optional<brannowick::AudioPCMBuffer> toPackageBuffer(const platform::AudioPcmBuffer& buffer) {
  auto format = brannowick::AudioFormat::make(buffer.format().sampleRate, buffer.format().channelCount);
  if (!format) return std::nullopt;
  auto converted = brannowick::AudioPCMBuffer::make(*format, std::max<std::uint32_t>(buffer.frameLength(), 1));
  if (!converted) return std::nullopt;
  for (std::uint32_t c = 0; c < format->channelCount; ++c)
    std::copy_n(buffer.channelData(c), buffer.frameLength(), converted->floatChannel(c));
  converted->setFrameLength(buffer.frameLength());
  return converted;
}

std::shared_ptr<ParakeetEouTranscriptionService> ParakeetEouTranscriptionService::create(
    EouServiceEnvironment environment) {
  return std::shared_ptr<ParakeetEouTranscriptionService>(new ParakeetEouTranscriptionService(std::move(environment)));
}

ParakeetEouTranscriptionService::ParakeetEouTranscriptionService(EouServiceEnvironment environment)
    : env_(std::move(environment)) {}

fs::path ParakeetEouTranscriptionService::modelFolder(const TranscriptionModelContext& context) const {
  const fs::path root = env_.modelsRoot().lexically_normal();
  const fs::path folder = (root / context.cacheDirectoryName).lexically_normal();
  const auto relative = folder.lexically_relative(root);
  if (context.cacheDirectoryName.empty() || relative.empty() || *relative.begin() == ".." || relative.is_absolute())
    throw adapterError(-2, "Model folder \"" + context.cacheDirectoryName + "\" is outside the models folder");
  return folder;
}

bool ParakeetEouTranscriptionService::isPrepared(const TranscriptionModelContext& context) const {
  return activeContextIdentifier_ && *activeContextIdentifier_ == context.contextIdentifier() && recognizer_;
}

bool ParakeetEouTranscriptionService::isModelCached(const TranscriptionModelContext& context) const {
  fs::path folder;
  try {
    folder = modelFolder(context);
  } catch (const brannowick::DomainError&) {
    return false;
  }
  for (const auto& item : eouRequiredItems())
    if (!modelFolderHasFiles(folder / item, isCompiledModelItem(item))) return false;
  return true;
}

Task<void> ParakeetEouTranscriptionService::resetRecognizer(std::shared_ptr<Recognizer> recognizer) {
  co_await runtime::switchTo(recognizer->executor);
  recognizer->engine->reset();
}

Task<void> ParakeetEouTranscriptionService::prepare(TranscriptionModelContext context,
                                                    PreparationProgressHandler progress) {
  auto self = shared_from_this();
  const std::int64_t generation = ++preparationGeneration_;
  auto checkGeneration = [&] {
    if (preparationGeneration_ != generation || runtime::isCancelled()) throw runtime::CancellationError();
  };
  const std::string identifier = context.contextIdentifier();
  if (activeContextIdentifier_ == identifier && recognizer_) {
    report(progress, TranscriptionPreparationState::ready());
    co_return;
  }
  if (activeContextIdentifier_ && *activeContextIdentifier_ != identifier) {
    if (recognizer_) co_await resetRecognizer(recognizer_);
    recognizer_.reset();
    activeContextIdentifier_.reset();
    checkGeneration();
  }

  report(progress, TranscriptionPreparationState::checkingCache());
  const fs::path folder = modelFolder(context);
  if (isModelCached(context)) {
    report(progress, TranscriptionPreparationState::loading());
  } else if (env_.isConnected()) {
    report(progress, TranscriptionPreparationState::downloading(0.0, "Downloading Parakeet EOU 160ms models"));
    const std::string prefix = folder.filename().string() + "/";
    std::vector<HuggingFaceModelDownloader::ModelItem> items;
    for (const auto& item : eouRequiredItems()) items.push_back({prefix + item, isCompiledModelItem(item)});
    auto downloader = std::make_shared<HuggingFaceModelDownloader>(
        context.repoOwner.value_or(kDefaultOwner), context.repoName.value_or(kDefaultRepository),
        context.repoRevision.value_or(kDefaultRevision), std::move(items));
    // States reach the caller on the main actor, in order.
    auto mainActor = runtime::mainExecutor();
    auto relay = std::make_shared<EouDownloadProgressRelay>(
        progress ? PreparationProgressHandler([progress, mainActor](const TranscriptionPreparationState& s) {
          mainActor->post([progress, s] { progress(s); });
        })
                 : PreparationProgressHandler());
    const fs::path destination = folder.parent_path();
    auto work = [downloader, relay, destination]() -> Task<void> {
      downloader->download(
          destination, [relay](double fraction, const std::string& message) { relay->relay(fraction, message); },
          runtime::currentStopToken());
      co_return;
    };
    auto child = runtime::spawnBackground(work, runtime::TaskPriority::userInitiated);
    auto registration = runtime::onTaskCancelled([child] { child.cancel(); });
    co_await child;
    registration.reset();
    report(progress, TranscriptionPreparationState::downloading(1.0, "Download complete"));
    report(progress, TranscriptionPreparationState::loading());
  } else {
    throw TranscriptionError::modelNotAvailableOffline();
  }

  if (!env_.makeRecognizer) throw adapterError(-1, "EOU manager not initialized");
  auto recognizer = std::make_shared<Recognizer>();
  EouRecognizer::Options options;
  options.configuration = env_.makeConfiguration(true);
  options.chunkMilliseconds = kChunkMilliseconds;
  options.eouDebounceMilliseconds = 1280;
  options.dumpFeatures = false;
  recognizer->engine = env_.makeRecognizer(options);
  auto load = [recognizer, folder]() -> Task<void> {
    co_await runtime::switchTo(recognizer->executor);
    recognizer->engine->loadModels(folder);
    recognizer->engine->reset();
  };
  co_await load();
  checkGeneration();
  recognizer_ = std::move(recognizer);
  activeContextIdentifier_ = identifier;
  report(progress, TranscriptionPreparationState::ready());
}

Task<TranscriptionResult> ParakeetEouTranscriptionService::transcribe(TranscriptionRequest request,
                                                                      TranscriptionModelContext context) {
  auto self = shared_from_this();
  if (!isPrepared(context)) {
    co_await prepare(context);
    if (!recognizer_) throw adapterError(-1, "EOU manager not initialized");
  }
  auto recognizer = recognizer_;
  auto samples = std::make_shared<std::vector<float>>(std::move(request.samples));
  const double rate = request.sampleRate;
  auto work = [recognizer, samples, rate]() -> Task<std::string> {
    co_await runtime::switchTo(recognizer->executor);
    if (!(std::abs(rate - kTargetSampleRate) < 0.001)) *samples = brannowick::AudioConverter().resample(*samples, rate);
    co_return feedAndFinish(*recognizer->engine, *samples);
  };
  std::string text = co_await work();
  co_return TranscriptionResult::ofText(std::move(text));
}

Task<void> ParakeetEouTranscriptionService::unload(TranscriptionModelContext context) {
  auto self = shared_from_this();
  ++preparationGeneration_;
  if (!activeContextIdentifier_ || *activeContextIdentifier_ != context.contextIdentifier()) co_return;
  if (recognizer_) co_await resetRecognizer(recognizer_);
  recognizer_.reset();
  activeContextIdentifier_.reset();
}

Task<void> ParakeetEouTranscriptionService::ingestLiveAudio(std::shared_ptr<const platform::AudioPcmBuffer> buffer) {
  auto self = shared_from_this();
  co_await runtime::onMainActor();
  if (!recognizer_) throw adapterError(-3, "EOU live session not active");
  if (!buffer) co_return;
  auto converted = toPackageBuffer(*buffer);
  if (!converted) co_return;
  auto recognizer = recognizer_;
  auto work = [recognizer, converted]() -> Task<void> {
    co_await runtime::switchTo(recognizer->executor);
    recognizer->engine->processAudioBuffer(*converted);
  };
  co_await work();
}

Task<TranscriptionResult> ParakeetEouTranscriptionService::finishLiveSession() {
  auto self = shared_from_this();
  co_await runtime::onMainActor();
  if (!recognizer_) throw adapterError(-4, "EOU live session not active");
  auto recognizer = recognizer_;
  auto work = [recognizer]() -> Task<std::string> {
    co_await runtime::switchTo(recognizer->executor);
    co_return recognizer->engine->finish();
  };
  std::string text = co_await work();
  co_return TranscriptionResult::ofText(std::move(text));
}

Task<void> ParakeetEouTranscriptionService::cancelLiveSession() {
  auto self = shared_from_this();
  co_await runtime::onMainActor();
  if (recognizer_) co_await resetRecognizer(recognizer_);
}

}  // namespace zorel
