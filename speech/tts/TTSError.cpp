#include "speech/tts/TTSError.h"

namespace brannowick {

TTSError::TTSError(Kind kind, std::string text)
    : std::runtime_error(describe(kind, text)), kind_(kind), text_(std::move(text)) {}

std::string TTSError::describe(Kind kind, const std::string& text) {
    switch (kind) {
    case Kind::downloadFailed: return "Download failed: " + text;
    case Kind::corruptedModel: return "Model " + text + " is corrupted";
    case Kind::modelNotFound: return "Model " + text + " not found";
    case Kind::processingFailed: return "Processing failed: " + text;
    }
    return text;
}

} // namespace brannowick
