#include "transcription/ParakeetContextActor.h"

#include "runtime/Cancellation.h"
#include "runtime/Runtime.h"
#include "speech/foundation/DomainError.h"

namespace zorel {

ParakeetContextActor::ParakeetContextActor(RecognizerFactory makeRecognizer)
    : makeRecognizer_(std::move(makeRecognizer)),
      executor_(std::make_shared<runtime::SerialExecutor>(runtime::backgroundExecutor(), "ParakeetContextActor")) {}

runtime::Task<void> ParakeetContextActor::initialize(brannowick::AsrModels models, std::string contextIdentifier) {
  auto self = shared_from_this();
  co_await runtime::switchTo(executor_);
  std::shared_ptr<BatchRecognizer> previous;
  {
    std::lock_guard lock(mutex_);
    previous = std::exchange(recognizer_, nullptr);
  }
  if (previous) previous->cleanup();
  {
    std::lock_guard lock(mutex_);
    models_ = models;
    contextIdentifier_ = contextIdentifier;
  }
  runtime::checkCancellation();
  if (!makeRecognizer_) throw brannowick::DomainError("ParakeetContextActor", -1, "AsrManager not initialized");
  std::shared_ptr<BatchRecognizer> recognizer = makeRecognizer_();
  runtime::checkCancellation();
  recognizer->initialize(models);
  std::lock_guard lock(mutex_);
  recognizer_ = std::move(recognizer);
}

runtime::Task<void> ParakeetContextActor::cleanup() {
  auto self = shared_from_this();
  co_await runtime::switchTo(executor_);
  std::shared_ptr<BatchRecognizer> recognizer;
  {
    std::lock_guard lock(mutex_);
    recognizer = std::exchange(recognizer_, nullptr);
    models_.reset();
    contextIdentifier_.reset();
  }
  if (recognizer) recognizer->cleanup();
}

runtime::Task<brannowick::ASRResult> ParakeetContextActor::transcribe(std::vector<float> samples) {
  auto self = shared_from_this();
  co_await runtime::switchTo(executor_);
  std::shared_ptr<BatchRecognizer> recognizer;
  {
    std::lock_guard lock(mutex_);
    recognizer = recognizer_;
  }
  if (!recognizer) throw brannowick::DomainError("ParakeetContextActor", -1, "AsrManager not initialized");
  co_return recognizer->transcribe(samples, runtime::currentStopToken());
}

bool ParakeetContextActor::hasRecognizer() const {
  std::lock_guard lock(mutex_);
  return recognizer_ != nullptr;
}

bool ParakeetContextActor::hasModels() const {
  std::lock_guard lock(mutex_);
  return models_.has_value();
}

std::optional<std::string> ParakeetContextActor::contextIdentifier() const {
  std::lock_guard lock(mutex_);
  return contextIdentifier_;
}

}  // namespace zorel
