// The live side of a recognizer adapter: audio pushed while the user speaks,
// the transcript taken at the end. There is no explicit start: a session is
// the audio ingested since the recognizer was last reset or finished.
//
// Main-actor only.
#pragma once

#include <memory>
#include <optional>

#include "platform/audio/AudioPcmBuffer.h"
#include "runtime/Task.h"
#include "transcription/records/LiveStreamingSessionDiagnostics.h"
#include "transcription/records/TranscriptionResult.h"

namespace zorel {

class LiveStreamingTranscriptionService {
 public:
  virtual ~LiveStreamingTranscriptionService() = default;

  // One captured buffer in the capture's format (the adapter converts).
  // Fails when no live session is active.
  virtual runtime::Task<void> ingestLiveAudio(std::shared_ptr<const platform::AudioPcmBuffer> buffer) = 0;
  // Finalises the session and returns its text; the session is over
  // afterwards either way.
  virtual runtime::Task<TranscriptionResult> finishLiveSession() = 0;
  // Drops the session; harmless without one.
  virtual runtime::Task<void> cancelLiveSession() = 0;
  // The last finished session's counters, handed out once.
  virtual std::optional<LiveStreamingSessionDiagnostics> takeLastSessionDiagnostics() = 0;
};

}  // namespace zorel
