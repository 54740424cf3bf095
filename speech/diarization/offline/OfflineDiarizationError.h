#pragma once
// Errors of the offline diarization pipeline. Every case but noSpeechDetected
// carries a message; what() is the user text ("Processing failed: ...").
//
//   throw OfflineDiarizationError::processingFailed("Segmentation produced no analysis windows");
//
// Thread-safety: immutable value type.

#include <stdexcept>
#include <string>

namespace brannowick {

class OfflineDiarizationError : public std::runtime_error {
public:
    enum class Kind { modelNotLoaded, invalidConfiguration, invalidBatchSize, processingFailed, exportFailed,
                      noSpeechDetected };

    static OfflineDiarizationError modelNotLoaded(const std::string& m) {
        return {Kind::modelNotLoaded, "Model not loaded: " + m, m};
    }
    static OfflineDiarizationError invalidConfiguration(const std::string& m) {
        return {Kind::invalidConfiguration, "Invalid configuration: " + m, m};
    }
    static OfflineDiarizationError invalidBatchSize(const std::string& m) {
        return {Kind::invalidBatchSize, "Invalid batch size: " + m, m};
    }
    static OfflineDiarizationError processingFailed(const std::string& m) {
        return {Kind::processingFailed, "Processing failed: " + m, m};
    }
    static OfflineDiarizationError exportFailed(const std::string& m) {
        return {Kind::exportFailed, "Failed to export data: " + m, m};
    }
    static OfflineDiarizationError noSpeechDetected() { return {Kind::noSpeechDetected, "No speech detected in audio", {}}; }

    Kind kind() const noexcept { return kind_; }
    const std::string& message() const noexcept { return message_; }
    std::string errorDescription() const { return what(); }

private:
    OfflineDiarizationError(Kind kind, const std::string& text, std::string message)
        : std::runtime_error(text), kind_(kind), message_(std::move(message)) {}
    Kind kind_;
    std::string message_;
};

} // namespace brannowick
