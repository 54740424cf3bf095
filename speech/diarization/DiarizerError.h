#pragma once
// Errors of the segmentation-and-embedding diarizer, each with the text users
// see (what()). processingFailed carries a message of its own.
//
//   throw DiarizerError::processingFailed("Missing segments output from segmentation model");
//
// Thread-safety: immutable value type.

#include <stdexcept>
#include <string>

namespace brannowick {

class DiarizerError : public std::runtime_error {
public:
    enum class Kind {
        processingFailed,
        notInitialized,
        modelDownloadFailed,
        modelCompilationFailed,
        embeddingExtractionFailed,
        invalidAudioData,
        memoryAllocationFailed,
        invalidArrayBounds,
    };

    static DiarizerError processingFailed(const std::string& message) {
        return DiarizerError(Kind::processingFailed, "Processing failed: " + message, message);
    }
    static DiarizerError notInitialized() {
        return DiarizerError(Kind::notInitialized, "Diarization system not initialized. Call initialize() first.");
    }
    static DiarizerError modelDownloadFailed() {
        return DiarizerError(Kind::modelDownloadFailed, "Failed to download required models.");
    }
    static DiarizerError modelCompilationFailed() {
        return DiarizerError(Kind::modelCompilationFailed, "Failed to compile CoreML models.");
    }
    static DiarizerError embeddingExtractionFailed() {
        return DiarizerError(Kind::embeddingExtractionFailed, "Failed to extract speaker embedding from audio.");
    }
    static DiarizerError invalidAudioData() {
        return DiarizerError(Kind::invalidAudioData, "Invalid audio data provided.");
    }
    static DiarizerError memoryAllocationFailed() {
        return DiarizerError(Kind::memoryAllocationFailed, "Failed to allocate ANE-aligned memory.");
    }
    static DiarizerError invalidArrayBounds() {
        return DiarizerError(Kind::invalidArrayBounds, "Array bounds exceeded for zero-copy view.");
    }

    Kind kind() const noexcept { return kind_; }
    // The payload of processingFailed; empty for the other cases.
    const std::string& message() const noexcept { return message_; }
    // The user text (the same as what()).
    std::string errorDescription() const { return what(); }

private:
    DiarizerError(Kind kind, const std::string& text, std::string message = {})
        : std::runtime_error(text), kind_(kind), message_(std::move(message)) {}
    Kind kind_;
    std::string message_;
};

} // namespace brannowick
