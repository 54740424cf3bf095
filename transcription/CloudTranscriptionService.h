// The placeholder adapter of a hosted recognizer that does not exist yet:
// registered under the provider `cloud`, which no voice model selects.
// Preparing reports `ready`; transcribing always fails with the error of
// domain "CloudTranscriptionService", code -1, "Cloud transcription
// integration has not been implemented."
//
// Main-actor only.
#pragma once

#include "transcription/TranscriptionService.h"

namespace zorel {

class CloudTranscriptionService final : public TranscriptionService {
 public:
  const TranscriptionProvider provider = TranscriptionProvider::cloud;

  bool isPrepared(const TranscriptionModelContext&) const override { return false; }
  bool isModelCached(const TranscriptionModelContext&) const override { return true; }
  runtime::Task<void> prepare(TranscriptionModelContext context, PreparationProgressHandler progress = {}) override;
  void cancelPreparation() override {}
  bool supportsDeferredTranscriptionContext() const override { return false; }
  runtime::Task<TranscriptionResult> transcribe(TranscriptionRequest request, TranscriptionModelContext context) override;
  runtime::Task<void> unload(TranscriptionModelContext context) override;
};

}  // namespace zorel
