// The AI intent the hotkey manager fixes for each recording it starts, read
// by the transcription processor when it processes that recording.
// Thread-compatible value type.
#pragma once

#include "ai/AIPromptMode.h"

namespace zorel {

struct RecordingAIIntent {
  bool usesAI = false;
  AIPromptMode promptMode = AIPromptMode::transcriptionEnhancer;
  bool neverUsesAI = false;
  bool operator==(const RecordingAIIntent&) const = default;
};

}  // namespace zorel
