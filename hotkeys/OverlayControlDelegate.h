// The overlay requests of the global hotkey manager; the overlay coordinator
// implements them. Main-thread only.
#pragma once

#include "overlay/OverlayNotice.h"
#include "transcription/ASRServiceProtocol.h"

#include <cstdint>
#include <optional>

namespace zorel {

class OverlayControlDelegate {
 public:
  virtual ~OverlayControlDelegate() = default;
  virtual void showRecording(bool isAIMode, bool isDraft) = 0;
  virtual void showVoiceModelNotReady(const VoiceModelStartBlock& block) = 0;
  virtual void showNotice(OverlayNotice::Kind kind) = 0;
  virtual void clearFailedTranscription() = 0;
  virtual void processingComplete(std::optional<std::uint64_t> session) = 0;
  // The overlay shows the recording phase now.
  virtual bool showsRecordingPhase() const = 0;
};

}  // namespace zorel
