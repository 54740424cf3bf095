#include "speech/asr/vad/VadError.h"

namespace brannowick {

VadError VadError::modelProcessingFailed(const std::string& message) {
    return VadError(Kind::modelProcessingFailed, "Model processing failed: " + message, message);
}

VadError VadError::notInitialized() { return VadError(Kind::notInitialized, "VAD system not initialized"); }

VadError VadError::modelLoadingFailed() { return VadError(Kind::modelLoadingFailed, "Failed to load VAD model"); }

} // namespace brannowick
