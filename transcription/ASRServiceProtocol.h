// The recording service as the hotkey manager and the overlay coordinator see
// it: its state, start and stop, the kept cancelled capture, the level
// snapshots of the hot tail, the typing target and its capture-stopped hook.
// The recording service implements it; tests use a fake.
//
// Main-thread only.
#pragma once

#include "audio/InputLevelSnapshot.h"
#include "platform/persistence/Uuid.h"
#include "runtime/Task.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zorel {

// Why a recording cannot start yet: the voice model is downloading (with a
// progress that may be absent) or needs a connection to download.
struct VoiceModelStartBlock {
  enum class Kind { downloading, needsConnection };
  Kind kind = Kind::needsConnection;
  std::optional<double> progress;
  // "downloading(progress: 0.5)", "downloading(progress: nil)", "needsConnection".
  std::string printed() const {
    if (kind == Kind::needsConnection) return "needsConnection";
    return "downloading(progress: " + (progress ? std::to_string(*progress) : std::string("nil")) + ")";
  }
  bool operator==(const VoiceModelStartBlock&) const = default;
};

// The platform's microphone authorisation values.
enum class MicrophoneStatus { notDetermined = 0, restricted = 1, denied = 2, authorized = 3 };

class ASRServiceProtocol {
 public:
  enum class RecordingState { idle, recording, transcribing };
  // The voice model's state as the model coordinator publishes it.
  enum class ModelState {
    idle,
    downloadingModel,
    loadingIntoMemory,
    ready,
    switchingModel,
    removingFromMemory,
    networkOffline,
  };
  struct CancelledCapture {
    platform::Uuid id;
    bool offersRetry = false;
  };

  virtual ~ASRServiceProtocol() = default;

  virtual RecordingState recordingState() const = 0;
  bool isRecording() const { return recordingState() == RecordingState::recording; }
  virtual MicrophoneStatus micStatus() const = 0;
  virtual void refreshPermissionStates() = 0;
  // None when the current voice model is ready.
  virtual std::optional<VoiceModelStartBlock> currentModelReadiness() = 0;
  // Remembers the front application as the typing target.
  virtual void captureTypingTarget() = 0;
  virtual std::optional<std::int32_t> typingTarget() const = 0;
  // Returns when the start has finished or failed (the state tells which).
  virtual runtime::Task<void> start() = 0;
  // With keepForUndo the audio is kept as the cancelled capture; its id.
  virtual std::optional<platform::Uuid> stopWithoutTranscription(bool keepForUndo) = 0;
  // Stops a running recording (kept) or transcription at system sleep.
  virtual std::optional<platform::Uuid> handleSystemSleep() = 0;
  virtual bool isInputAboveSpeechFloor() = 0;
  virtual std::optional<InputLevelSnapshot> currentInputLevelSnapshot() = 0;
  // The live (streaming) pipeline runs instead of the batch one.
  virtual bool isLivePipelineRunning() const = 0;
  // Whether the service calls the capture-stopped hook; when it does not the
  // stop cue plays after the stop instead.
  virtual bool offersCaptureStoppedHook() const = 0;
  virtual void setOnCaptureStopped(std::function<void()> hook) = 0;
  virtual std::optional<CancelledCapture> cancelledCapture() const = 0;
  virtual void discardCancelledCapture(std::optional<platform::Uuid> id) = 0;
};

}  // namespace zorel
