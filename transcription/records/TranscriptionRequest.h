// One recognition job: a whole recording's mono samples with how they were
// captured, the dictation's context (given, or still being captured as a
// task), what boosting and routing may do, and the latency trace it belongs
// to.
//
// Plain value; thread-compatible. The deferred-context task runs on the main
// actor and is only awaited by the adapter.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "runtime/Task.h"
#include "speech/foundation/AudioSampleSource.h"
#include "transcription/records/AcousticVocabularySnapshot.h"
#include "transcription/records/TranscriptionContext.h"

namespace zorel {

using AudioSource = brannowick::AudioSource;

struct TranscriptionRequest {
  std::vector<float> samples{};  // mono, [-1, 1]
  double sampleRate = 16000;   // Hz
  AudioSource audioSource = AudioSource::microphone;
  double voiceDuration = 0;  // seconds of speech as measured; <= 0: unknown
  std::optional<TranscriptionContext> transcriptionContext{};
  bool allowVocabularyBoosting = false;
  std::optional<AcousticVocabularySnapshot> vocabularySnapshot{};  // built beforehand: boost with it
  // When present, its value replaces transcriptionContext (even when absent).
  std::optional<runtime::TaskHandle<std::optional<TranscriptionContext>>> deferredTranscriptionContext{};
  std::optional<std::uint64_t> latencyTraceID{};
  bool allowsDurationSplit = false;  // short microphone clips may go to the resident model
};

}  // namespace zorel
