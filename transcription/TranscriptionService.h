// What the recording session needs of a recognizer adapter: prepare a voice
// model (reporting progress states), transcribe a whole recording with it,
// unload it. One adapter per provider; `contextIdentifier()` of the model
// context is what an adapter remembers and compares.
//
//   co_await adapter.prepare(ctx, [](const TranscriptionPreparationState& s) { show(s); });
//   TranscriptionResult r = co_await adapter.transcribe(std::move(request), ctx);
//
// Implementations: ParakeetTranscriptionService (batch),
// ParakeetEouTranscriptionService (end of utterance), CloudTranscriptionService
// (placeholder).
// Main-actor only: every call is entered on the main actor and the
// asynchronous ones return to it.
#pragma once

#include "runtime/Task.h"
#include "transcription/models/TranscriptionModelContext.h"
#include "transcription/records/TranscriptionPreparationState.h"
#include "transcription/records/TranscriptionRequest.h"
#include "transcription/records/TranscriptionResult.h"

namespace zorel {

class TranscriptionService {
 public:
  virtual ~TranscriptionService() = default;

  // This adapter prepared exactly that model and its recognizer still exists.
  virtual bool isPrepared(const TranscriptionModelContext& context) const = 0;
  // The model's files are on disk, so no download is needed.
  virtual bool isModelCached(const TranscriptionModelContext& context) const = 0;
  // Loads the model (downloading it first when needed); ends with `ready`.
  // Throws TranscriptionError, the speech package's errors, or
  // runtime::CancellationError when overtaken.
  virtual runtime::Task<void> prepare(TranscriptionModelContext context, PreparationProgressHandler progress = {}) = 0;
  // A preparation still running ends without committing its model.
  virtual void cancelPreparation() = 0;
  // Whether requests may carry their context as a task still being captured.
  virtual bool supportsDeferredTranscriptionContext() const = 0;
  virtual runtime::Task<TranscriptionResult> transcribe(TranscriptionRequest request,
                                                        TranscriptionModelContext context) = 0;
  // Releases the model when it is this context's; always invalidates a
  // running preparation. Never fails.
  virtual runtime::Task<void> unload(TranscriptionModelContext context) = 0;
};

}  // namespace zorel
