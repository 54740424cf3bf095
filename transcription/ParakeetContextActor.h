// Owns one batch recognizer of the speech package for one model context and
// runs it on its own serial executor over the background pool, so that
// recognition, initialisation and clean-up never run on the main actor and
// never overlap on one recognizer.
//
//   auto actor = std::make_shared<ParakeetContextActor>(speech.makeBatchRecognizer);
//   co_await actor->initialize(models, ctx.contextIdentifier());
//   brannowick::ASRResult r = co_await actor->transcribe(samples);
//
// Own it by std::shared_ptr: its operations keep it alive while they run.
// Thread-safe: the recognizer is used on the actor's executor only; the state
// accessors read under a mutex from any thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/log/UnifiedLog.h"
#include "runtime/SerialExecutor.h"
#include "runtime/Task.h"
#include "transcription/SpeechBackend.h"

namespace zorel {

class ParakeetContextActor : public std::enable_shared_from_this<ParakeetContextActor> {
 public:
  using RecognizerFactory = std::function<std::unique_ptr<BatchRecognizer>()>;

  explicit ParakeetContextActor(RecognizerFactory makeRecognizer);

  // Releases a recognizer already held, stores the models and identifier, and
  // initialises a new recognizer with the models. Throws
  // runtime::CancellationError when the task is cancelled between the steps,
  // and the recognizer's errors unchanged.
  runtime::Task<void> initialize(brannowick::AsrModels models, std::string contextIdentifier);
  // Releases the recognizer and clears models and identifier. Never fails.
  runtime::Task<void> cleanup();
  // 16 kHz samples, a fresh decoder state. Without a recognizer: DomainError
  // "ParakeetContextActor" -1 "AsrManager not initialized".
  runtime::Task<brannowick::ASRResult> transcribe(std::vector<float> samples);

  bool hasRecognizer() const;
  bool hasModels() const;
  bool isFullyInitialized() const { return hasRecognizer() && hasModels(); }
  std::optional<std::string> contextIdentifier() const;

  const platform::Logger logger{"com.vorstane.app", "ParakeetActor"};

 private:
  RecognizerFactory makeRecognizer_;
  std::shared_ptr<runtime::SerialExecutor> executor_;
  mutable std::mutex mutex_;  // guards the three fields below
  std::shared_ptr<BatchRecognizer> recognizer_;
  std::optional<brannowick::AsrModels> models_;
  std::optional<std::string> contextIdentifier_;
};

}  // namespace zorel
