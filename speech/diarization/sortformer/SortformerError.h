#pragma once
// The error of every Sortformer operation; what() is the user text (a fixed
// prefix per case and the message).
//
// Thread-safety: immutable value type.

#include <stdexcept>
#include <string>

namespace brannowick {

class SortformerError : public std::runtime_error {
public:
    enum class Kind { modelLoadFailed, preprocessorFailed, inferenceFailed, invalidState, configurationError,
                      insufficientChunkLength, insufficientPredsLength, notInitialized, invalidAudioData };

    static SortformerError modelLoadFailed(const std::string& m) { return {Kind::modelLoadFailed, "Failed to load Sortformer model: ", m}; }
    static SortformerError preprocessorFailed(const std::string& m) { return {Kind::preprocessorFailed, "Preprocessor failed: ", m}; }
    static SortformerError inferenceFailed(const std::string& m) { return {Kind::inferenceFailed, "Inference failed: ", m}; }
    static SortformerError invalidState(const std::string& m) { return {Kind::invalidState, "Invalid state: ", m}; }
    static SortformerError configurationError(const std::string& m) { return {Kind::configurationError, "Configuration error: ", m}; }
    static SortformerError insufficientChunkLength(const std::string& m) {
        return {Kind::insufficientChunkLength, "Insufficient chunk length: ", m};
    }
    static SortformerError insufficientPredsLength(const std::string& m) {
        return {Kind::insufficientPredsLength, "Insufficient preds length: ", m};
    }
    static SortformerError notInitialized() {
        return {Kind::notInitialized, "Sortformer diarizer not initialized. Call initialize() first.", ""};
    }
    static SortformerError invalidAudioData() { return {Kind::invalidAudioData, "Invalid audio data provided.", ""}; }

    Kind kind() const noexcept { return kind_; }
    const std::string& message() const noexcept { return message_; }
    std::string errorDescription() const { return what(); }

private:
    SortformerError(Kind kind, const std::string& prefix, std::string message)
        : std::runtime_error(prefix + message), kind_(kind), message_(std::move(message)) {}
    Kind kind_;
    std::string message_;
};

} // namespace brannowick
