#pragma once
// The error of the Silero voice-activity detector. Each case carries the
// text a user sees (`what()`); the kind lets callers branch.
//
//   throw VadError::modelProcessingFailed("No VAD output");
//
// Thread-safety: immutable value type.

#include <stdexcept>
#include <string>

namespace brannowick {

class VadError : public std::runtime_error {
public:
    enum class Kind { modelProcessingFailed, notInitialized, modelLoadingFailed };

    // "Model processing failed: " + message.
    static VadError modelProcessingFailed(const std::string& message);
    // "VAD system not initialized".
    static VadError notInitialized();
    // "Failed to load VAD model".
    static VadError modelLoadingFailed();

    Kind kind() const noexcept { return kind_; }
    // The payload of modelProcessingFailed (empty for the others).
    const std::string& message() const noexcept { return message_; }

private:
    VadError(Kind kind, const std::string& description, std::string message = {})
        : std::runtime_error(description), kind_(kind), message_(std::move(message)) {}

    Kind kind_;
    std::string message_;
};

} // namespace brannowick
