#include "transcription/CloudTranscriptionService.h"

#include "speech/foundation/DomainError.h"

namespace zorel {

runtime::Task<void> CloudTranscriptionService::prepare(TranscriptionModelContext, PreparationProgressHandler progress) {
  co_await runtime::onMainActor();
  if (progress) progress(TranscriptionPreparationState::ready());
}

runtime::Task<TranscriptionResult> CloudTranscriptionService::transcribe(TranscriptionRequest,
                                                                         TranscriptionModelContext) {
  co_await runtime::onMainActor();
  throw brannowick::DomainError("CloudTranscriptionService", -1,
                                "Cloud transcription integration has not been implemented.");
}

runtime::Task<void> CloudTranscriptionService::unload(TranscriptionModelContext) { co_await runtime::onMainActor(); }

}  // namespace zorel
