#pragma once
// The error of the recognizer's model handling (catalogue, loading,
// download). Each case carries its readable description as what().
//
//   throw AsrModelsError::loadingFailed("Vocabulary parsing failed");
//
// Thread-safety: immutable value type.

#include <filesystem>
#include <stdexcept>
#include <string>

namespace brannowick {

class AsrModelsError : public std::runtime_error {
public:
    enum class Kind { modelNotFound, downloadFailed, loadingFailed, modelCompilationFailed };

    // "ASR model '<name>' not found at: <path>"
    static AsrModelsError modelNotFound(const std::string& fileName, const std::filesystem::path& location) {
        return AsrModelsError(Kind::modelNotFound, "ASR model '" + fileName + "' not found at: " + location.string(), fileName, location);
    }
    // "Failed to download ASR models: <message>"
    static AsrModelsError downloadFailed(const std::string& message) {
        return AsrModelsError(Kind::downloadFailed, "Failed to download ASR models: " + message, message);
    }
    // "Failed to load ASR models: <message>"
    static AsrModelsError loadingFailed(const std::string& message) {
        return AsrModelsError(Kind::loadingFailed, "Failed to load ASR models: " + message, message);
    }
    // "Failed to compile ASR models: <message>. Try deleting the models and re-downloading."
    static AsrModelsError modelCompilationFailed(const std::string& message) {
        return AsrModelsError(Kind::modelCompilationFailed,
                              "Failed to compile ASR models: " + message + ". Try deleting the models and re-downloading.", message);
    }

    Kind kind() const noexcept { return kind_; }
    // The message of the message-carrying cases, the file name of modelNotFound.
    const std::string& message() const noexcept { return message_; }
    const std::filesystem::path& location() const noexcept { return location_; }

private:
    AsrModelsError(Kind kind, const std::string& description, std::string message, std::filesystem::path location = {})
        : std::runtime_error(description), kind_(kind), message_(std::move(message)), location_(std::move(location)) {}
    Kind kind_;
    std::string message_;
    std::filesystem::path location_;
};

} // namespace brannowick
