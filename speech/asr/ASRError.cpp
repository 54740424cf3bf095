#include "speech/asr/ASRError.h"

namespace brannowick {

ASRError::ASRError(Kind kind, const std::string& description, std::string message, std::filesystem::path file,
                   std::exception_ptr underlying)
    : std::runtime_error(description), kind_(kind), message_(std::move(message)), file_(std::move(file)),
      underlying_(std::move(underlying)) {}

std::string ASRError::describe(const std::exception_ptr& error) {
    if (!error) return "unknown error";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

ASRError ASRError::processingFailed(const std::string& message) {
    return ASRError(Kind::processingFailed, "ASR processing failed: " + message, message);
}

ASRError ASRError::unsupportedPlatform(const std::string& message) {
    return ASRError(Kind::unsupportedPlatform, message, message);
}

ASRError ASRError::streamingConversionFailed(std::exception_ptr underlying) {
    return ASRError(Kind::streamingConversionFailed, "Streaming audio conversion failed: " + describe(underlying), {}, {}, underlying);
}

ASRError ASRError::fileAccessFailed(const std::filesystem::path& file, std::exception_ptr underlying) {
    return ASRError(Kind::fileAccessFailed, "Failed to access audio file at " + file.string() + ": " + describe(underlying), {}, file,
                    underlying);
}

ASRError ASRError::encoderInstantiationFailed(const std::string& message) {
    return ASRError(Kind::encoderInstantiationFailed, "Encoder ANE program failed to instantiate: " + message, message);
}

ASRError ASRError::notInitialized() {
    return ASRError(Kind::notInitialized, "AsrManager not initialized. Call initialize() first.");
}

ASRError ASRError::invalidAudioData() {
    return ASRError(Kind::invalidAudioData, "Invalid audio data provided. Must be at least 300ms of 16kHz audio.");
}

ASRError ASRError::modelLoadFailed() { return ASRError(Kind::modelLoadFailed, "Failed to load Parakeet CoreML models."); }

ASRError ASRError::modelCompilationFailed() {
    return ASRError(Kind::modelCompilationFailed, "CoreML model compilation failed after recovery attempts.");
}

} // namespace brannowick
