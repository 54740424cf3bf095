#pragma once
// Failures of audio conversion, with the texts users see.
//
// Thread-safety: immutable value type.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace brannowick {

class AudioConverterError : public std::runtime_error {
public:
    enum class Kind {
        conversionFailed,           // carries the underlying error's text, if any
        sampleBufferCopyFailed,     // carries a status code
        failedToCreateConverter,
        failedToCreateBuffer,
        sampleBufferFormatMissing,
        failedToCreateSourceFormat,
    };

    static AudioConverterError conversionFailed(std::optional<std::string> underlying) {
        return AudioConverterError(Kind::conversionFailed, "Audio conversion failed: " + underlying.value_or("Unknown error"));
    }
    static AudioConverterError sampleBufferCopyFailed(int32_t status) {
        return AudioConverterError(Kind::sampleBufferCopyFailed,
                                   "Failed to copy samples from CMSampleBuffer (status: " + std::to_string(status) + ")", status);
    }
    static AudioConverterError failedToCreateConverter() {
        return AudioConverterError(Kind::failedToCreateConverter, "Failed to create audio converter");
    }
    static AudioConverterError failedToCreateBuffer() {
        return AudioConverterError(Kind::failedToCreateBuffer, "Failed to create conversion buffer");
    }
    static AudioConverterError sampleBufferFormatMissing() {
        return AudioConverterError(Kind::sampleBufferFormatMissing, "Sample buffer is missing a valid audio format description.");
    }
    static AudioConverterError failedToCreateSourceFormat() {
        return AudioConverterError(Kind::failedToCreateSourceFormat,
                                   "Failed to create a source audio format description for CMSampleBuffer.");
    }

    Kind kind() const noexcept { return kind_; }
    int32_t status() const noexcept { return status_; }

private:
    AudioConverterError(Kind kind, const std::string& text, int32_t status = 0)
        : std::runtime_error(text), kind_(kind), status_(status) {}
    Kind kind_;
    int32_t status_;
};

} // namespace brannowick
