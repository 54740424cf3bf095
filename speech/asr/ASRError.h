#pragma once
// The error every recognizer of the speech package throws. Each case carries
// the text a user sees (`what()`); the kind lets callers branch.
//
//   throw ASRError::processingFailed("Invalid encoder output");
//
// Thread-safety: immutable value type.

#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace brannowick {

class ASRError : public std::runtime_error {
public:
    enum class Kind {
        processingFailed,
        unsupportedPlatform,
        streamingConversionFailed,
        fileAccessFailed,
        encoderInstantiationFailed,
        notInitialized,
        invalidAudioData,
        modelLoadFailed,
        modelCompilationFailed,
    };

    // "ASR processing failed: " + message.
    static ASRError processingFailed(const std::string& message);
    // The message itself.
    static ASRError unsupportedPlatform(const std::string& message);
    // "Streaming audio conversion failed: " + the underlying error's text.
    static ASRError streamingConversionFailed(std::exception_ptr underlying);
    // "Failed to access audio file at " + path + ": " + the underlying error's text.
    static ASRError fileAccessFailed(const std::filesystem::path& file, std::exception_ptr underlying);
    // "Encoder ANE program failed to instantiate: " + message.
    static ASRError encoderInstantiationFailed(const std::string& message);
    static ASRError notInitialized();
    static ASRError invalidAudioData();
    static ASRError modelLoadFailed();
    static ASRError modelCompilationFailed();

    Kind kind() const noexcept { return kind_; }
    // The payload text of the message-carrying cases (empty for the others).
    const std::string& message() const noexcept { return message_; }
    const std::filesystem::path& file() const noexcept { return file_; }
    const std::exception_ptr& underlying() const noexcept { return underlying_; }

    // The readable text of any exception (what()), for messages built from
    // an underlying error.
    static std::string describe(const std::exception_ptr& error);

private:
    ASRError(Kind kind, const std::string& description, std::string message = {}, std::filesystem::path file = {},
             std::exception_ptr underlying = nullptr);

    Kind kind_;
    std::string message_;
    std::filesystem::path file_;
    std::exception_ptr underlying_;
};

} // namespace brannowick
